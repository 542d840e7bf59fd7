#include "record_views.h"

#include "record_fields.h"
#include "record_layout.h"
#include "report_output.h"

namespace {

const char too_short_text[] = "\t\tHmm... record too short.\n";
const char unknown_type_text[] = "\t\tHmm... Unknown type.\n";

// A text passes the views' printable test only when it is not empty.
bool printable_text(const uint8_t* text, int count)
{
    return count > 0 && all_bytes_printable(text, count);
}

// Writes a counted text's bytes as content and a newline, then the field's
// diagnostic if the text fails the printable test. Returns the record
// offset of the byte after the text.
int print_counted_text(const ObjectRecord& record, int at, const char* diagnostic, ContentShown shown, FILE* out)
{
    const int count = record.bytes[at];
    const uint8_t* text = record.bytes + at + 1;
    write_content(text, size_t(count), shown, out);
    fputc('\n', out);
    if (!printable_text(text, count))
        fputs(diagnostic, out);
    return at + 1 + count;
}

void print_export_view(const ObjectRecord& record, ContentShown shown, FILE* out)
{
    int export_counter = 0;
    ExportEntry entry;
    for (int s = export_first_entry_offset; export_entry_starts_at(record, s); s = entry.next_entry) {
        fprintf(out, "\tEXPORT #%d\t", export_counter);
        ++export_counter;
        // A kind without a layout is shown as if its name's length byte
        // were the entry's first byte.
        if (read_export_entry(record, s, entry) != ENTRY_FITS) {
            fputs(too_short_text, out);
            return;
        }
        print_counted_text(record, entry.name_length_offset,
                           "\t\tHmm... export symbol string includes unprintable char.\n\t\tUnknown type.\n",
                           shown, out);
    }
}

// The first timestamp: the bytes before its first zero byte, right-aligned
// in 12 characters.
void print_first_timestamp(const uint8_t* timestamp, ContentShown shown, FILE* out)
{
    int count = 0;
    while (count < timestamp_size && timestamp[count] != 0)
        ++count;
    fprintf(out, "%*s", timestamp_size - count, "");
    write_content(timestamp, size_t(count), shown, out);
    fputc('\n', out);
}

void print_module_header_view(const ObjectRecord& record, ContentShown shown, FILE* out)
{
    fputs("\n\tTimestamp1       = ", out);
    // The variant byte at offset 2 lies before the timestamp, so it fits
    // whenever the timestamp does.
    if (!field_in_body(record, module_timestamp_offset, timestamp_size)) {
        fputs(too_short_text, out);
        return;
    }
    const uint8_t* timestamp = record.bytes + module_timestamp_offset;
    print_first_timestamp(timestamp, shown, out);
    if (!printable_text(timestamp, timestamp_size))
        fputs("\t\tHmm... timestamp includes unprintable char.\n\t\tUnknown type.\n", out);

    const std::optional<int> p = module_name_offset(record.bytes[module_variant_offset]);
    fputs("\tENTRY?           = ", out);
    if (!p) {
        // No layout, so no entry field at a known place.
        fputs("0x00000000\n\tPROGRAM name     = ", out);
        fputs(unknown_type_text, out);
        return;
    }
    const int entry_field = *p - module_entry_field_back;
    if (!field_in_body(record, entry_field, entry_field_size)) {
        fputs(too_short_text, out);
        return;
    }
    fprintf(out, "0x%08X\n", unsigned(read_u32_be(record.bytes, entry_field)));

    fputs("\tPROGRAM name     = ", out);
    if (!counted_text_in_body(record, *p)) {
        fputs(too_short_text, out);
        return;
    }
    const int env_at = print_counted_text(
        record, *p, "\t\tHmm... PROGRAM name includes unprintable char.\n\t\tUnknown type.\n", shown, out);

    fputs("\tENV? | ARC?      = ", out);
    if (!counted_text_in_body(record, env_at)) {
        fputs(too_short_text, out);
        return;
    }
    print_counted_text(record, env_at,
                       "\t\tHmm... ENV? | ARC? string includes unprintable char.\n\t\tUnknown type.\n", shown,
                       out);
}

void print_source_view(const ObjectRecord& record, ContentShown shown, FILE* out)
{
    fputs("\n\tSource filename  = ", out);
    if (!counted_text_in_body(record, source_name_length_offset)) {
        fputs(too_short_text, out);
        return;
    }
    const int tool_at = print_counted_text(
        record, source_name_length_offset,
        "\t\tHmm... source filename includes unprintable char.\n\t\tUnknown type.\n", shown, out);

    fputs("\tToolname         = ", out);
    if (!counted_text_in_body(record, tool_at)) {
        fputs(too_short_text, out);
        return;
    }
    const int timestamp_at = print_counted_text(
        record, tool_at, "\t\tHmm... tool name includes unprintable char.\n\t\tUnknown type.\n", shown, out);

    fputs("\tTimestamp2       = ", out);
    if (!field_in_body(record, timestamp_at, timestamp_size)) {
        fputs(too_short_text, out);
        return;
    }
    // All 12 bytes, a zero byte among them included.
    const uint8_t* timestamp = record.bytes + timestamp_at;
    write_content(timestamp, timestamp_size, shown, out);
    fputc('\n', out);
    if (!printable_text(timestamp, timestamp_size))
        fputs("\t\tHmm... timestamp2 includes unprintable char.\n\t\tUnknown type.\n", out);
}

}  // namespace

void print_record_view(const ObjectRecord& record, ContentShown shown, FILE* out)
{
    if (is_export_record(record.type))
        print_export_view(record, shown, out);
    else if (is_module_header_record(record.type))
        print_module_header_view(record, shown, out);
    else if (record.type == source_record_type)
        print_source_view(record, shown, out);
}
