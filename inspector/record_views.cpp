#include "record_views.h"

#include "record_layout.h"

namespace {

const char too_short_text[] = "\t\tHmm... record too short.\n";
const char unknown_type_text[] = "\t\tHmm... Unknown type.\n";

// Every field must end before the checksum byte: at record offset L - 2.
bool field_fits(const ObjectRecord& record, int first, int size)
{
    return first + size <= checksum_offset_of(record.length);
}

// A counted text at `at`: its length byte and all its bytes before the
// checksum byte.
bool counted_text_fits(const ObjectRecord& record, int at)
{
    return field_fits(record, at, 1) && field_fits(record, at, 1 + record.bytes[at]);
}

// Writes a counted text's bytes unchanged and a newline, then the field's
// diagnostic if the text fails the printable test. Returns the record
// offset of the byte after the text.
int print_counted_text(const ObjectRecord& record, int at, const char* diagnostic, FILE* out)
{
    const int count = record.bytes[at];
    const uint8_t* text = record.bytes + at + 1;
    fwrite(text, 1, count, out);
    fputc('\n', out);
    if (all_printable(text, count) == 0)
        fputs(diagnostic, out);
    return at + 1 + count;
}

void print_export_view(const ObjectRecord& record, FILE* out)
{
    int export_counter = 0;
    for (int s = export_first_entry_offset; s < checksum_offset_of(record.length);) {
        fprintf(out, "\tEXPORT #%d\t", export_counter);
        ++export_counter;
        // The kind byte is read even for a kind without a layout, whose
        // name length byte is then the entry's first byte.
        if (!field_fits(record, s + export_entry_kind_offset, 1)) {
            fputs(too_short_text, out);
            return;
        }
        const int k = export_name_offset(record.bytes[s + export_entry_kind_offset]).value_or(0);
        if (!counted_text_fits(record, s + k)) {
            fputs(too_short_text, out);
            return;
        }
        s = print_counted_text(record, s + k,
                               "\t\tHmm... export symbol string includes unprintable char.\n\t\tUnknown type.\n",
                               out);
    }
}

// The first timestamp: the bytes before its first zero byte, right-aligned
// in 12 characters.
void print_first_timestamp(const uint8_t* timestamp, FILE* out)
{
    int count = 0;
    while (count < timestamp_size && timestamp[count] != 0)
        ++count;
    fprintf(out, "%*s", timestamp_size - count, "");
    fwrite(timestamp, 1, count, out);
    fputc('\n', out);
}

void print_module_header_view(const ObjectRecord& record, FILE* out)
{
    fputs("\n\tTimestamp1       = ", out);
    // The variant byte at offset 2 lies before the timestamp, so it fits
    // whenever the timestamp does.
    if (!field_fits(record, module_timestamp_offset, timestamp_size)) {
        fputs(too_short_text, out);
        return;
    }
    const uint8_t* timestamp = record.bytes + module_timestamp_offset;
    print_first_timestamp(timestamp, out);
    if (all_printable(timestamp, timestamp_size) == 0)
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
    if (!field_fits(record, entry_field, entry_field_size)) {
        fputs(too_short_text, out);
        return;
    }
    fprintf(out, "0x%08X\n", unsigned(read_u32_be(record.bytes, entry_field)));

    fputs("\tPROGRAM name     = ", out);
    if (!counted_text_fits(record, *p)) {
        fputs(too_short_text, out);
        return;
    }
    const int env_at = print_counted_text(
        record, *p, "\t\tHmm... PROGRAM name includes unprintable char.\n\t\tUnknown type.\n", out);

    fputs("\tENV? | ARC?      = ", out);
    if (!counted_text_fits(record, env_at)) {
        fputs(too_short_text, out);
        return;
    }
    print_counted_text(record, env_at,
                       "\t\tHmm... ENV? | ARC? string includes unprintable char.\n\t\tUnknown type.\n", out);
}

void print_source_view(const ObjectRecord& record, FILE* out)
{
    fputs("\n\tSource filename  = ", out);
    if (!counted_text_fits(record, source_name_length_offset)) {
        fputs(too_short_text, out);
        return;
    }
    const int tool_at = print_counted_text(
        record, source_name_length_offset,
        "\t\tHmm... source filename includes unprintable char.\n\t\tUnknown type.\n", out);

    fputs("\tToolname         = ", out);
    if (!counted_text_fits(record, tool_at)) {
        fputs(too_short_text, out);
        return;
    }
    const int timestamp_at = print_counted_text(
        record, tool_at, "\t\tHmm... tool name includes unprintable char.\n\t\tUnknown type.\n", out);

    fputs("\tTimestamp2       = ", out);
    if (!field_fits(record, timestamp_at, timestamp_size)) {
        fputs(too_short_text, out);
        return;
    }
    // Shown raw: all 12 bytes, a zero byte among them included.
    const uint8_t* timestamp = record.bytes + timestamp_at;
    fwrite(timestamp, 1, timestamp_size, out);
    fputc('\n', out);
    if (all_printable(timestamp, timestamp_size) == 0)
        fputs("\t\tHmm... timestamp2 includes unprintable char.\n\t\tUnknown type.\n", out);
}

}  // namespace

int all_printable(const uint8_t* bytes, int count)
{
    if (count < 1)
        return 0;
    for (int i = 0; i < count; ++i)
        if (!is_printable(bytes[i]))
            return 0;
    return count;
}

bool has_record_view(uint8_t type)
{
    return is_export_record(type) || is_module_header_record(type) || type == source_record_type;
}

void print_record_view(const ObjectRecord& record, FILE* out)
{
    if (is_export_record(record.type))
        print_export_view(record, out);
    else if (is_module_header_record(record.type))
        print_module_header_view(record, out);
    else if (record.type == source_record_type)
        print_source_view(record, out);
}
