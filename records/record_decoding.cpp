/*
 * Turns a module header or source record into values and text positions, one field after another.
 * Each step checks that the field fits the body, stores it and raises `fields`, so a return at any
 * point leaves exactly the decoded fields visible to has_field. Texts are kept as offsets, not
 * copies: text_bytes needs the same record, with its bytes unchanged.
 */
#include "record_decoding.h"

#include <optional>

#include "record_fields.h"
#include "record_layout.h"

namespace {

// The counted text whose length byte is at `at`, as a text field.
RecordText counted_text_at(const ObjectRecord& record, int at) { return RecordText{at + 1, record.bytes[at]}; }

}  // namespace

ModuleHeaderFields decode_module_header(const ObjectRecord& record)
{
    ModuleHeaderFields decoded{};
    if (!field_in_body(record, module_variant_offset, 1))
        return decoded;
    decoded.variant = record.bytes[module_variant_offset];
    const std::optional<int> p = module_name_offset(decoded.variant);
    decoded.variant_has_layout = p.has_value();
    // `fields` holds the number of the first field not decoded yet: at MODULE_TIMESTAMP, which is
    // 1, only MODULE_VARIANT, 0, passes has_field.
    decoded.fields = MODULE_TIMESTAMP;
    if (!field_in_body(record, module_timestamp_offset, timestamp_size))
        return decoded;
    decoded.timestamp = RecordText{module_timestamp_offset, timestamp_size};
    decoded.fields = MODULE_ENTRY_FIELD;
    if (!p)
        return decoded;
    const int entry_field = *p - module_entry_field_back;
    if (!field_in_body(record, entry_field, entry_field_size))
        return decoded;
    decoded.entry_field = read_u32_be(record.bytes, entry_field);
    decoded.fields = MODULE_PROGRAM_NAME;
    if (!counted_text_in_body(record, *p))
        return decoded;
    decoded.program_name = counted_text_at(record, *p);
    decoded.fields = MODULE_ENV_STRING;
    // A text's offset is already past its length byte: a length byte of 5 at 19 gives offset 20
    // and size 5, so the next length byte lies at 25.
    const int env_at = decoded.program_name.offset + decoded.program_name.size;
    if (!counted_text_in_body(record, env_at))
        return decoded;
    decoded.env_string = counted_text_at(record, env_at);
    decoded.fields = MODULE_FIELD_COUNT;
    return decoded;
}

SourceFields decode_source(const ObjectRecord& record)
{
    SourceFields decoded{};
    if (!counted_text_in_body(record, source_name_length_offset))
        return decoded;
    decoded.file_name = counted_text_at(record, source_name_length_offset);
    decoded.fields = SOURCE_TOOL_NAME;
    const int tool_at = decoded.file_name.offset + decoded.file_name.size;
    if (!counted_text_in_body(record, tool_at))
        return decoded;
    decoded.tool_name = counted_text_at(record, tool_at);
    decoded.fields = SOURCE_TIMESTAMP;
    const int timestamp_at = decoded.tool_name.offset + decoded.tool_name.size;
    if (!field_in_body(record, timestamp_at, timestamp_size))
        return decoded;
    decoded.timestamp = RecordText{timestamp_at, timestamp_size};
    decoded.fields = SOURCE_FIELD_COUNT;
    return decoded;
}

bool shown_text_printable(const ObjectRecord& record, RecordText text)
{
    // The size test is needed because all_bytes_printable passes an empty text.
    return text.size > 0 && all_bytes_printable(text_bytes(record, text), text.size);
}
