// Field access inside one record, for both tools: the safety rule that no
// field may reach the record's checksum byte, the counted texts, the walk
// over an export record's entries and the printable test. Each caller keeps
// its own policy for what fails: the builder's scan refuses the file, the
// inspector's views say "record too short" or fall back to a default layout.
#pragma once

#include <cstdint>

#include "object_record.h"

// True when the `size` bytes from record offset `first` all lie inside the
// body, before the checksum byte at L - 1.
inline bool field_in_body(const ObjectRecord& record, int first, int size)
{
    return first + size <= checksum_offset_of(record.length);
}

// A counted text at record offset `at`: its length byte and all the bytes it
// counts lie inside the body.
inline bool counted_text_in_body(const ObjectRecord& record, int at)
{
    return field_in_body(record, at, 1) && field_in_body(record, at + 1, record.bytes[at]);
}

// True when every one of the `count` bytes is printable; true for none.
bool all_bytes_printable(const uint8_t* bytes, int count);

// Export record entries, from record offset export_first_entry_offset up to
// the checksum byte: each one a kind byte at entry offset 2 and a counted
// name at an offset that the kind gives.
inline bool export_entry_starts_at(const ObjectRecord& record, int entry)
{
    return entry < checksum_offset_of(record.length);
}

enum ExportEntryFit {
    ENTRY_FITS,          // kind byte and counted name lie inside the body
    ENTRY_KIND_OUTSIDE,  // the kind byte reaches the checksum byte
    ENTRY_NAME_OUTSIDE,  // the name's length byte or one of its bytes does
};

struct ExportEntry {
    uint8_t kind;
    bool kind_has_layout;    // false: the name's length byte was taken at the entry's first byte
    int name_length_offset;  // record offset of the name's length byte
    int name_length;
    int next_entry;          // record offset of the next entry
};

// One step of the walk: the entry at record offset `entry`. Fills `found` as
// far as the bytes lie inside the body: the kind always when the kind byte
// does, the name's place and length when ENTRY_FITS.
ExportEntryFit read_export_entry(const ObjectRecord& record, int entry, ExportEntry& found);

// The bytes of a fitting entry's name, and how many of them the symbol's
// name takes: a zero byte ends it.
inline const uint8_t* export_name_bytes(const ObjectRecord& record, const ExportEntry& entry)
{
    return record.bytes + entry.name_length_offset + 1;
}
int export_name_kept_length(const ObjectRecord& record, const ExportEntry& entry);
