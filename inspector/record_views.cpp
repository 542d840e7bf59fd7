#include "record_views.h"

#include <cstring>

#include "record_fields.h"
#include "record_layout.h"
#include "text_pieces.h"

namespace {

const char too_short_text[] = "\t\tHmm... record too short.\n";
const char unknown_type_text[] = "\t\tHmm... Unknown type.\n";

// A text passes the views' printable test only when it is not empty.
bool printable_text(const uint8_t* text, int count)
{
    return count > 0 && all_bytes_printable(text, count);
}

// Appends a counted text's bytes as content and a newline, then the
// field's diagnostic if the text fails the printable test. Returns the
// record offset of the byte after the text.
template <size_t N>
int put_counted_text(ReportText& text, const ObjectRecord& record, int at, const char (&diagnostic)[N],
                     ContentShown shown)
{
    const int count = record.bytes[at];
    const uint8_t* bytes = record.bytes + at + 1;
    append_content(text, bytes, size_t(count), shown);
    append_text(text, "\n");
    if (!printable_text(bytes, count))
        append_text(text, diagnostic);
    return at + 1 + count;
}

void put_export_view(ReportText& text, const ObjectRecord& record, ContentShown shown)
{
    long long export_counter = 0;
    ExportEntry entry;
    for (int s = export_first_entry_offset; export_entry_starts_at(record, s); s = entry.next_entry) {
        char* at = report_room(text, sizeof "\tEXPORT #\t" + decimal_max_digits);
        at = put_text(at, "\tEXPORT #");
        at = put_decimal(at, export_counter);
        end_report_piece(text, put_text(at, "\t"));
        ++export_counter;
        // A kind without a layout is shown as if its name's length byte
        // were the entry's first byte.
        if (read_export_entry(record, s, entry) != ENTRY_FITS) {
            append_text(text, too_short_text);
            return;
        }
        put_counted_text(text, record, entry.name_length_offset,
                         "\t\tHmm... export symbol string includes unprintable char.\n\t\tUnknown type.\n", shown);
    }
}

// The first timestamp: the bytes before its first zero byte, right-aligned
// in 12 characters.
void put_first_timestamp(ReportText& text, const uint8_t* timestamp, ContentShown shown)
{
    int count = 0;
    while (count < timestamp_size && timestamp[count] != 0)
        ++count;
    char* at = report_room(text, timestamp_size);
    memset(at, ' ', size_t(timestamp_size - count));
    end_report_piece(text, put_content(at + timestamp_size - count, timestamp, size_t(count), shown));
    append_text(text, "\n");
}

// "0x%08X"
void put_entry_field(ReportText& text, uint32_t value)
{
    constexpr char digits[] = "0123456789ABCDEF";
    char* at = report_room(text, 2 + 2 * entry_field_size);
    at = put_text(at, "0x");
    for (int shift = 8 * entry_field_size - 4; shift >= 0; shift -= 4)
        *at++ = digits[(value >> shift) & 0xF];
    end_report_piece(text, at);
}

void put_module_header_view(ReportText& text, const ObjectRecord& record, ContentShown shown)
{
    append_text(text, "\n\tTimestamp1       = ");
    // The variant byte at offset 2 lies before the timestamp, so it fits
    // whenever the timestamp does.
    if (!field_in_body(record, module_timestamp_offset, timestamp_size)) {
        append_text(text, too_short_text);
        return;
    }
    const uint8_t* timestamp = record.bytes + module_timestamp_offset;
    put_first_timestamp(text, timestamp, shown);
    if (!printable_text(timestamp, timestamp_size))
        append_text(text, "\t\tHmm... timestamp includes unprintable char.\n\t\tUnknown type.\n");

    const std::optional<int> p = module_name_offset(record.bytes[module_variant_offset]);
    append_text(text, "\tENTRY?           = ");
    if (!p) {
        // No layout, so no entry field at a known place.
        append_text(text, "0x00000000\n\tPROGRAM name     = ");
        append_text(text, unknown_type_text);
        return;
    }
    const int entry_field = *p - module_entry_field_back;
    if (!field_in_body(record, entry_field, entry_field_size)) {
        append_text(text, too_short_text);
        return;
    }
    put_entry_field(text, read_u32_be(record.bytes, entry_field));
    append_text(text, "\n");

    append_text(text, "\tPROGRAM name     = ");
    if (!counted_text_in_body(record, *p)) {
        append_text(text, too_short_text);
        return;
    }
    const int env_at = put_counted_text(
        text, record, *p, "\t\tHmm... PROGRAM name includes unprintable char.\n\t\tUnknown type.\n", shown);

    append_text(text, "\tENV? | ARC?      = ");
    if (!counted_text_in_body(record, env_at)) {
        append_text(text, too_short_text);
        return;
    }
    put_counted_text(text, record, env_at,
                     "\t\tHmm... ENV? | ARC? string includes unprintable char.\n\t\tUnknown type.\n", shown);
}

void put_source_view(ReportText& text, const ObjectRecord& record, ContentShown shown)
{
    append_text(text, "\n\tSource filename  = ");
    if (!counted_text_in_body(record, source_name_length_offset)) {
        append_text(text, too_short_text);
        return;
    }
    const int tool_at = put_counted_text(
        text, record, source_name_length_offset,
        "\t\tHmm... source filename includes unprintable char.\n\t\tUnknown type.\n", shown);

    append_text(text, "\tToolname         = ");
    if (!counted_text_in_body(record, tool_at)) {
        append_text(text, too_short_text);
        return;
    }
    const int timestamp_at = put_counted_text(
        text, record, tool_at, "\t\tHmm... tool name includes unprintable char.\n\t\tUnknown type.\n", shown);

    append_text(text, "\tTimestamp2       = ");
    if (!field_in_body(record, timestamp_at, timestamp_size)) {
        append_text(text, too_short_text);
        return;
    }
    // All 12 bytes, a zero byte among them included.
    const uint8_t* timestamp = record.bytes + timestamp_at;
    append_content(text, timestamp, timestamp_size, shown);
    append_text(text, "\n");
    if (!printable_text(timestamp, timestamp_size))
        append_text(text, "\t\tHmm... timestamp2 includes unprintable char.\n\t\tUnknown type.\n");
}

}  // namespace

void put_record_view(ReportText& text, const ObjectRecord& record, ContentShown shown)
{
    if (is_export_record(record.type))
        put_export_view(text, record, shown);
    else if (is_module_header_record(record.type))
        put_module_header_view(text, record, shown);
    else if (record.type == source_record_type)
        put_source_view(text, record, shown);
}
