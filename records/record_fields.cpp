/*
 * Reads single export entries, giving the place where the next would begin, and tests or measures
 * text bytes.
 */
#include "record_fields.h"

#include "record_layout.h"

bool all_bytes_printable(const uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        if (!is_printable(bytes[i]))
            return false;
    return true;
}

ExportEntryFit read_export_entry(const ObjectRecord& record, int entry, ExportEntry& found)
{
    // Cleared first, so an early return leaves no values of an earlier entry.
    found = ExportEntry{};
    // The kind byte is read even for a kind without a layout.
    if (!field_in_body(record, entry + export_entry_kind_offset, 1))
        return ENTRY_KIND_OUTSIDE;
    found.kind = record.bytes[entry + export_entry_kind_offset];
    const std::optional<int> name_offset = export_name_offset(found.kind);
    found.kind_has_layout = name_offset.has_value();
    found.name_length_offset = entry + name_offset.value_or(0);
    if (!counted_text_in_body(record, found.name_length_offset))
        return ENTRY_NAME_OUTSIDE;
    found.name_length = record.bytes[found.name_length_offset];
    // A length byte of 4 at offset 10 puts the name at 11 to 14 and the next entry at 15.
    found.next_entry = found.name_length_offset + 1 + found.name_length;
    return ENTRY_FITS;
}

int export_name_kept_length(const ObjectRecord& record, const ExportEntry& entry)
{
    const uint8_t* name = export_name_bytes(record, entry);
    int kept = 0;
    // Stops at the first zero byte: a 5-byte name ending in two zeros keeps 3, one without zeros
    // all 5.
    while (kept < entry.name_length && name[kept] != 0)
        ++kept;
    return kept;
}
