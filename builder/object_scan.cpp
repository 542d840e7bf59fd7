#include "object_scan.h"

#include <climits>
#include <cstring>

#include "builder_tables.h"
#include "object_file.h"
#include "object_record.h"
#include "record_layout.h"
#include "stream_buffers.h"

namespace {

// True when bytes [first, first + count) all lie before the checksum byte.
// Names and the bytes that locate them are taken only from the body.
bool lies_in_body(const ObjectRecord& record, int first, int count)
{
    return first + count <= checksum_offset_of(record.length);
}

int32_t take_module_header(int32_t index, const ObjectRecord& record)
{
    if (!lies_in_body(record, module_variant_offset, 1))
        return SCAN_UNSUPPORTED;
    const uint8_t variant = record.bytes[module_variant_offset];
    // Variant 0x00 has a layout, but the builder does not accept it.
    const std::optional<int> name_length_at = module_name_offset(variant);
    if (variant == 0x00 || !name_length_at)
        return SCAN_UNSUPPORTED;
    const int p = *name_length_at;
    if (!lies_in_body(record, p, 1))
        return SCAN_UNSUPPORTED;
    const int length = record.bytes[p];
    if (!lies_in_body(record, p + 1, length))
        return SCAN_UNSUPPORTED;
    for (int i = 0; i < length; ++i)
        if (!is_printable(record.bytes[p + 1 + i]))
            return SCAN_UNSUPPORTED;
    if (pool_fill + length + 1 > string_pool_size)
        return SCAN_POOL_FULL;
    module_table[index].name = append_to_pool(record.bytes + p + 1, length);
    return SCAN_OK;
}

int32_t take_export_record(int32_t index, const ObjectRecord& record)
{
    int s = export_first_entry_offset;
    while (s < checksum_offset_of(record.length)) {
        if (!lies_in_body(record, s + export_entry_kind_offset, 1))
            return SCAN_UNSUPPORTED;
        const std::optional<int> k = export_name_offset(record.bytes[s + export_entry_kind_offset]);
        if (!k || !lies_in_body(record, s + *k, 1))
            return SCAN_UNSUPPORTED;
        const int length = record.bytes[s + *k];
        const int name_at = s + *k + 1;
        if (!lies_in_body(record, name_at, length))
            return SCAN_UNSUPPORTED;
        // One byte tighter than for module names: a symbol name never takes
        // the pool's last byte. The pool test comes before the count test.
        if (pool_fill + length + 1 >= string_pool_size)
            return SCAN_POOL_FULL;
        if (symbol_count == symbol_limit)
            return SCAN_TOO_MANY_SYMBOLS;
        const char* stored = append_to_pool(record.bytes + name_at, length);
        // A zero byte ends the name; the bytes after it are kept as zeros.
        const size_t kept = strlen(stored);
        memset(string_pool + (stored - string_pool) + kept, 0, length - kept);
        symbol_table[symbol_count].name = stored;
        ++symbol_count;
        ++module_table[index].export_count;
        s = name_at + length;
    }
    return SCAN_OK;
}

}  // namespace

int32_t scan_object_stream(int32_t index, const char* path, FILE* stream)
{
    ModuleEntry& module = module_table[index];
    module.path = path;
    module.name = nullptr;
    module.export_count = 0;
    module.first_symbol = symbol_count;
    // Wider than byte_size: a file past 2 GiB must not overflow the total.
    int64_t byte_total = 0;

    ObjectRecord record;
    for (;;) {
        const RecordReadResult read = read_record(stream, record);
        if (read == RECORD_END)
            break;
        if (read == RECORD_CUT_SHORT)
            return SCAN_UNSUPPORTED;
        byte_total += record.length;
        if (!record_checksum_ok(record))
            return SCAN_UNSUPPORTED;
        int32_t taken = SCAN_OK;
        if (is_export_record(record.type))
            taken = take_export_record(index, record);
        else if (is_module_header_record(record.type))
            taken = take_module_header(index, record);
        if (taken != SCAN_OK)
            return taken;
    }
    // A file this large can never fit a library; the page limit refuses it later.
    module.byte_size = byte_total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(byte_total);
    if (module.export_count == 0)
        return SCAN_NO_EXPORTS;
    // Every module in the library needs a name.
    if (module.name == nullptr)
        return SCAN_UNSUPPORTED;
    return SCAN_OK;
}

int32_t scan_object(int32_t index, const char* path)
{
    FILE* stream = open_object_file(path);
    if (stream == nullptr)
        return SCAN_CANNOT_OPEN;
    give_object_file_buffer(stream);
    const int32_t result = scan_object_stream(index, path, stream);
    fclose(stream);  // read only: nothing is lost if the close fails
    return result;
}
