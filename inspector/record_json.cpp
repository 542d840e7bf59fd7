/*
 * Walks the records of an object file and writes them as one JSON document, each record decoded
 * and written before the next is taken from the reader. The decode functions say which fields a
 * record holds; the functions here write those as members in layout order and stop at the first
 * field that does not fit. The JsonWriter is passed through all of them, so the order of calls is
 * the order of the document. What stopped the walk becomes the "end" object and also decides the
 * exit status.
 */
#include "record_json.h"

#include <cstring>

#include "input_file.h"
#include "inspector_run.h"
#include "json_output.h"
#include "object_record.h"
#include "platform.h"
#include "record_block_reader.h"
#include "record_decoding.h"
#include "record_fields.h"
#include "record_layout.h"
#include "report_output.h"

namespace {

// The words of the document, in one place: they are its schema.
const char view_whole[] = "whole";
const char view_too_short[] = "record_too_short";
// Stands without a too_short_field member: the variant, not the record's length, ended the view.
const char view_unknown_variant[] = "unknown_variant";

// A text field as two members: its bytes, and whether it passes the
// printable test whose failure the text report shows as a diagnostic.
void put_text_member(JsonWriter& json, const char* key, const char* printable_key, const ObjectRecord& record,
                     RecordText text)
{
    // A key and its value are separate calls, so nothing may be written between them. The size
    // comes from the field, so a zero byte inside it does not end the text.
    json_key(json, key);
    json_bytes(json, text_bytes(record, text), size_t(text.size));
    json_member_bool(json, printable_key, shown_text_printable(record, text));
}

// How far a view came; `short_field` names the field that would reach the
// checksum byte, after whose label the text report says "record too short".
void put_view_end(JsonWriter& json, const char* short_field)
{
    // A null short_field means that every field was there; too_short_field is then left out, not
    // written as null.
    json_member_text(json, "decoded", short_field ? view_too_short : view_whole);
    if (short_field)
        json_member_text(json, "too_short_field", short_field);
}

// Each entry read gives the start of the next in next_entry. An entry that does not fit ends the
// list and gets no object, so the array holds complete entries only.
void put_export_fields(JsonWriter& json, const ObjectRecord& record)
{
    json_member_text(json, "kind", "export");
    json_key(json, "exports");
    json_begin_array(json);
    bool too_short = false;
    ExportEntry entry;
    for (int s = export_first_entry_offset; export_entry_starts_at(record, s); s = entry.next_entry) {
        // Tested before the object is opened, so that the break leaves no object unclosed in the
        // array.
        if (read_export_entry(record, s, entry) != ENTRY_FITS) {
            too_short = true;
            break;
        }
        json_begin_object(json);
        // Counted from the record's first byte, not the file's: s = 20 in a record at offset 300
        // is byte 320 of the data.
        json_member_number(json, "offset", s);
        json_member_number(json, "entry_kind", entry.kind);
        json_member_bool(json, "kind_has_layout", entry.kind_has_layout);
        put_text_member(json, "name", "name_printable", record, export_name_text(entry));
        json_end_object(json);
    }
    json_end_array(json);
    put_view_end(json, too_short ? "export" : nullptr);
}

// A return at a missing field keeps the members already written, so a reader of the document gets
// what could be decoded. A missing variant alone does not return; the timestamp test after it
// decides.
void put_module_header_fields(JsonWriter& json, const ObjectRecord& record)
{
    const ModuleHeaderFields decoded = decode_module_header(record);
    json_member_text(json, "kind", "module_header");
    if (has_field(decoded, MODULE_VARIANT)) {
        json_member_number(json, "variant", decoded.variant);
        json_member_bool(json, "variant_has_layout", decoded.variant_has_layout);
    }
    if (!has_field(decoded, MODULE_TIMESTAMP))
        return put_view_end(json, "timestamp1");
    // The field by its decoded size, where the text view stops at the first zero byte.
    put_text_member(json, "timestamp1", "timestamp1_printable", record, decoded.timestamp);
    // Comes after the timestamp, which is shown for any variant; the fields below have a known
    // place only when the variant has a layout.
    if (!decoded.variant_has_layout)
        return json_member_text(json, "decoded", view_unknown_variant);
    if (!has_field(decoded, MODULE_ENTRY_FIELD))
        return put_view_end(json, "entry");
    json_member_number(json, "entry", decoded.entry_field);
    if (!has_field(decoded, MODULE_PROGRAM_NAME))
        return put_view_end(json, "program_name");
    put_text_member(json, "program_name", "program_name_printable", record, decoded.program_name);
    if (!has_field(decoded, MODULE_ENV_STRING))
        return put_view_end(json, "env_arc");
    put_text_member(json, "env_arc", "env_arc_printable", record, decoded.env_string);
    put_view_end(json, nullptr);
}

void put_source_fields(JsonWriter& json, const ObjectRecord& record)
{
    const SourceFields decoded = decode_source(record);
    json_member_text(json, "kind", "source");
    if (!has_field(decoded, SOURCE_FILE_NAME))
        return put_view_end(json, "source_name");
    put_text_member(json, "source_name", "source_name_printable", record, decoded.file_name);
    if (!has_field(decoded, SOURCE_TOOL_NAME))
        return put_view_end(json, "tool_name");
    put_text_member(json, "tool_name", "tool_name_printable", record, decoded.tool_name);
    if (!has_field(decoded, SOURCE_TIMESTAMP))
        return put_view_end(json, "timestamp2");
    put_text_member(json, "timestamp2", "timestamp2_printable", record, decoded.timestamp);
    put_view_end(json, nullptr);
}

// A checksum that does not hold does not stop the decoding, so the fields are to be read together
// with checksum_ok. Each branch writes "kind" itself; a record of kind "other" has no "decoded"
// member.
void put_record(JsonWriter& json, long long number, long long offset, const ObjectRecord& record)
{
    json_begin_object(json);
    json_member_number(json, "number", number);
    json_member_number(json, "offset", offset);
    json_member_number(json, "type", record.type);
    json_member_number(json, "length", record.length);
    json_member_bool(json, "checksum_ok", record_checksum_ok(record));
    if (is_export_record(record.type))
        put_export_fields(json, record);
    else if (is_module_header_record(record.type))
        put_module_header_fields(json, record);
    else if (record.type == source_record_type)
        put_source_fields(json, record);
    else
        json_member_text(json, "kind", "other");
    json_end_object(json);
}

}  // namespace

int inspect_records_json(FILE* in, const char* file_name, long long size, FILE* out)
{
    // Held here, not in static storage: a test or a fuzz target calls this
    // many times in one process.
    RecordBlockReader reader;
    start_record_walk(reader, in);
    JsonWriter json = json_writer(out);
    json_begin_document(json, "sivrak", "records");
    json_key(json, "file");
    json_bytes(json, reinterpret_cast<const uint8_t*>(file_name), strlen(file_name));
    json_member_number(json, "size", size);
    json_key(json, "records");
    json_begin_array(json);
    ObjectRecord record;
    long long offset = 0;
    long long number = 0;
    RecordReadResult result;
    // The result is kept after the loop, where it tells the end of the data from a cut-short
    // record.
    while ((result = next_record(reader, record)) == RECORD_WHOLE) {
        put_record(json, number, offset, record);
        // The length counts the whole record, header included: lengths 50 and 20 give the offsets
        // 0 and 50, and 70 for what follows.
        offset += record.length;
        ++number;
    }
    json_end_array(json);
    json_key(json, "end");
    json_begin_object(json);
    // Looked at before the result: after a failed read, the end of the bytes is not known to be
    // the end of the data.
    const bool read_failed = reader.read_failed;
    if (read_failed) {
        json_member_text(json, "reason", "read_failed");
        json_member_number(json, "offset", offset);
    } else if (result == RECORD_END) {
        json_member_text(json, "reason", "end_of_data");
        json_member_number(json, "offset", offset);
        json_member_number(json, "stray_bytes", static_cast<long long>(bytes_left_over(reader)));
    } else {
        // The loop did not count this record, so offset and number are its own: after whole
        // records of 50 and 20 bytes they are 70 and 2.
        json_member_text(json, "reason", "record_cut_short");
        json_member_number(json, "offset", offset);
        json_member_number(json, "number", number);
        json_member_number(json, "type", record.type);
        json_member_number(json, "length", record.length);
    }
    json_end_object(json);
    // Closes the document's own object; the call before it closed "end".
    json_end_object(json);
    json_finish(json);
    // A failed checksum or a view cut short leaves the status at 0; only the way the walk ended,
    // or the output, makes it 1.
    return finish_output(out, result == RECORD_END && !read_failed ? 0 : 1);
}

// Prints no title, which would put text before the JSON on standard output. A file really named
// "-" has to be given as "./-".
int run_sivrak_json(const char* file_name)
{
    if (strcmp(file_name, "-") == 0)
        return inspect_standard_input(inspect_records_json);
    FILE* in = open_input_file(file_name);
    if (!in) {
        fprintf(stderr, "can't open %s \n", file_name);
        return finish_output(stdout, 1);
    }
    const int status = inspect_records_json(in, file_name, recorded_size(in), stdout);
    fclose(in);
    return status;
}
