/*
 * Appends the decoded fields of export, module header and source records to the text report. A
 * view writes a field's label first and then tests whether the field is there, so a message about
 * a missing field stands behind its label and ends the view. Fixed text goes through append_text;
 * computed pieces are written into space from report_room and closed by end_report_piece with
 * their end. The ContentShown value is handed on to the calls that write bytes of the record.
 */
#include "record_views.h"

#include <cstring>

#include "record_decoding.h"
#include "record_fields.h"
#include "record_layout.h"
#include "text_pieces.h"

namespace {

// Follows a label on the same line, and brings the newline that ends it.
const char too_short_text[] = "\t\tHmm... record too short.\n";
const char unknown_type_text[] = "\t\tHmm... Unknown type.\n";

// Appends a text field's bytes as content and a newline, then the field's
// diagnostic if the text fails the printable test.
template <size_t N>
void put_text_field(ReportText& text, const ObjectRecord& record, RecordText field, const char (&diagnostic)[N],
                    ContentShown shown)
{
    // Written by size, so a zero byte does not end it. The newline comes before the diagnostic,
    // which thus starts on a line of its own.
    append_content(text, text_bytes(record, field), size_t(field.size), shown);
    append_text(text, "\n");
    if (!shown_text_printable(record, field))
        append_text(text, diagnostic);
}

// The number is written before the entry is read, so an entry that does not fit still uses one:
// two whole entries and a short third give #0, #1 and #2, the last with the message.
void put_export_view(ReportText& text, const ObjectRecord& record, ContentShown shown)
{
    long long export_counter = 0;
    ExportEntry entry;
    for (int s = export_first_entry_offset; export_entry_starts_at(record, s); s = entry.next_entry) {
        // One reservation for all three puts below: both tabs are in the literal, and sizeof also
        // counts its terminating zero, one byte more than is needed.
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
        put_text_field(text, record, export_name_text(entry),
                       "\t\tHmm... export symbol string includes unprintable char.\n\t\tUnknown type.\n", shown);
    }
}

// The first timestamp: the bytes before its first zero byte, right-aligned
// in 12 characters.
void put_first_timestamp(ReportText& text, const uint8_t* timestamp, ContentShown shown)
{
    // Stops at 12 when there is no zero byte. The caller must have found the timestamp present,
    // since up to 12 bytes are read here.
    int count = 0;
    while (count < timestamp_size && timestamp[count] != 0)
        ++count;
    char* at = report_room(text, timestamp_size);
    // With 9 bytes before the zero, 3 spaces are written and the text starts at at + 3; with a
    // zero byte first, all 12 are spaces.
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
    // Highest digit first, from shift 28 down to 0, leading zeros kept: 0x1A2B becomes 0x00001A2B.
    for (int shift = 8 * entry_field_size - 4; shift >= 0; shift -= 4)
        *at++ = digits[(value >> shift) & 0xF];
    end_report_piece(text, at);
}

// The order of the tests matters: the variant is looked at after the timestamp and before the
// entry field, so a record without a known layout is reported as an unknown type, not as too
// short.
void put_module_header_view(ReportText& text, const ObjectRecord& record, ContentShown shown)
{
    const ModuleHeaderFields decoded = decode_module_header(record);
    append_text(text, "\n\tTimestamp1       = ");
    if (!has_field(decoded, MODULE_TIMESTAMP)) {
        append_text(text, too_short_text);
        return;
    }
    put_first_timestamp(text, text_bytes(record, decoded.timestamp), shown);
    // The test gets the whole decoded field, not the shortened and padded text shown above.
    if (!shown_text_printable(record, decoded.timestamp))
        append_text(text, "\t\tHmm... timestamp includes unprintable char.\n\t\tUnknown type.\n");

    append_text(text, "\tENTRY?           = ");
    // The zeros are fixed text, not read from the record. A real entry of 0 looks the same; the
    // unknown type message after the next label tells them apart.
    if (!decoded.variant_has_layout) {
        // No layout, so no entry field at a known place.
        append_text(text, "0x00000000\n\tPROGRAM name     = ");
        append_text(text, unknown_type_text);
        return;
    }
    if (!has_field(decoded, MODULE_ENTRY_FIELD)) {
        append_text(text, too_short_text);
        return;
    }
    put_entry_field(text, decoded.entry_field);
    append_text(text, "\n");

    append_text(text, "\tPROGRAM name     = ");
    if (!has_field(decoded, MODULE_PROGRAM_NAME)) {
        append_text(text, too_short_text);
        return;
    }
    put_text_field(text, record, decoded.program_name,
                   "\t\tHmm... PROGRAM name includes unprintable char.\n\t\tUnknown type.\n", shown);

    append_text(text, "\tENV? | ARC?      = ");
    if (!has_field(decoded, MODULE_ENV_STRING)) {
        append_text(text, too_short_text);
        return;
    }
    put_text_field(text, record, decoded.env_string,
                   "\t\tHmm... ENV? | ARC? string includes unprintable char.\n\t\tUnknown type.\n", shown);
}

// The fields and their order are those of put_source_fields in the JSON report; a change to one
// calls for the same change in the other.
void put_source_view(ReportText& text, const ObjectRecord& record, ContentShown shown)
{
    const SourceFields decoded = decode_source(record);
    append_text(text, "\n\tSource filename  = ");
    if (!has_field(decoded, SOURCE_FILE_NAME)) {
        append_text(text, too_short_text);
        return;
    }
    put_text_field(text, record, decoded.file_name,
                   "\t\tHmm... source filename includes unprintable char.\n\t\tUnknown type.\n", shown);

    append_text(text, "\tToolname         = ");
    if (!has_field(decoded, SOURCE_TOOL_NAME)) {
        append_text(text, too_short_text);
        return;
    }
    put_text_field(text, record, decoded.tool_name,
                   "\t\tHmm... tool name includes unprintable char.\n\t\tUnknown type.\n", shown);

    append_text(text, "\tTimestamp2       = ");
    if (!has_field(decoded, SOURCE_TIMESTAMP)) {
        append_text(text, too_short_text);
        return;
    }
    // All 12 bytes, a zero byte among them included.
    put_text_field(text, record, decoded.timestamp,
                   "\t\tHmm... timestamp2 includes unprintable char.\n\t\tUnknown type.\n", shown);
}

}  // namespace

// Chooses by the same tests as put_record in the JSON report. A record of another type adds
// nothing, and neither does an export record without entries.
void put_record_view(ReportText& text, const ObjectRecord& record, ContentShown shown)
{
    if (is_export_record(record.type))
        put_export_view(text, record, shown);
    else if (is_module_header_record(record.type))
        put_module_header_view(text, record, shown);
    else if (record.type == source_record_type)
        put_source_view(text, record, shown);
}
