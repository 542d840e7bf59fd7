// The fields of the module header and source records, decoded once for
// every form that shows them (sivrak's text report and its JSON report).
// A record's fields are taken in the order they lie, and the first that
// would reach the checksum byte ends the decoding: no field after it has a
// place that can be trusted.
#pragma once

#include <cstdint>

#include "object_record.h"
#include "record_fields.h"

// A text field: the record offset of its first byte and how many bytes it
// has (a counted text's bytes, after its length byte).
struct RecordText {
    int offset;
    int size;
};

inline const uint8_t* text_bytes(const ObjectRecord& record, RecordText text) { return record.bytes + text.offset; }

// The name of an export entry that fits (read_export_entry).
inline RecordText export_name_text(const ExportEntry& entry)
{
    return RecordText{entry.name_length_offset + 1, entry.name_length};
}

// The module header record's fields in the order they lie: a field is
// decoded when `fields` is greater than its number.
enum ModuleHeaderField {
    MODULE_VARIANT,
    MODULE_TIMESTAMP,
    MODULE_ENTRY_FIELD,  // from here on only for a variant with a layout
    MODULE_PROGRAM_NAME,
    MODULE_ENV_STRING,
    MODULE_FIELD_COUNT,
};

struct ModuleHeaderFields {
    int fields;
    uint8_t variant;
    bool variant_has_layout;  // false: the decoding ends after the timestamp
    RecordText timestamp;     // 12 bytes
    uint32_t entry_field;
    RecordText program_name;
    RecordText env_string;
};

ModuleHeaderFields decode_module_header(const ObjectRecord& record);

inline bool has_field(const ModuleHeaderFields& decoded, ModuleHeaderField field) { return decoded.fields > field; }

// The source record's fields, likewise.
enum SourceField {
    SOURCE_FILE_NAME,
    SOURCE_TOOL_NAME,
    SOURCE_TIMESTAMP,
    SOURCE_FIELD_COUNT,
};

struct SourceFields {
    int fields;
    RecordText file_name;
    RecordText tool_name;
    RecordText timestamp;  // 12 bytes, no length byte of its own
};

SourceFields decode_source(const ObjectRecord& record);

inline bool has_field(const SourceFields& decoded, SourceField field) { return decoded.fields > field; }

// The inspector's test of a text field: it passes when it is not empty and
// every byte is printable.
bool shown_text_printable(const ObjectRecord& record, RecordText text);
