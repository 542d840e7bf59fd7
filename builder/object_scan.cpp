#include "object_scan.h"

#include <climits>
#include <cstring>

#include "builder_tables.h"
#include "input_file.h"
#include "library_layout.h"
#include "object_record.h"
#include "record_fields.h"
#include "record_layout.h"
#include "stream_buffers.h"

namespace {

// Names and the bytes that locate them are taken only from the body.
ScanResult take_module_header(int32_t index, const ObjectRecord& record)
{
    if (!field_in_body(record, module_variant_offset, 1))
        return SCAN_UNSUPPORTED;
    const uint8_t variant = record.bytes[module_variant_offset];
    if (!builder_accepts_variant(variant))
        return SCAN_UNSUPPORTED;
    const int p = *module_name_offset(variant);
    if (!counted_text_in_body(record, p))
        return SCAN_UNSUPPORTED;
    const int length = record.bytes[p];
    if (!all_bytes_printable(record.bytes + p + 1, length))
        return SCAN_UNSUPPORTED;
    const char* stored = append_to_pool(record.bytes + p + 1, length);
    if (stored == nullptr)
        return SCAN_POOL_FULL;
    module_table[index].name = stored;
    return SCAN_OK;
}

ScanResult take_export_record(int32_t index, const ObjectRecord& record)
{
    ExportEntry entry;
    for (int s = export_first_entry_offset; export_entry_starts_at(record, s); s = entry.next_entry) {
        // An entry of a kind without a layout is refused, whatever its bytes.
        if (read_export_entry(record, s, entry) != ENTRY_FITS || !entry.kind_has_layout)
            return SCAN_UNSUPPORTED;
        const int length = entry.name_length;
        // One byte tighter than for module names: a symbol name never takes
        // the pool's last byte. The pool test comes before the count test.
        if (!pool_fits(length + 1))
            return SCAN_POOL_FULL;
        if (symbol_count == symbol_limit)
            return SCAN_TOO_MANY_SYMBOLS;
        const char* stored = append_to_pool(export_name_bytes(record, entry), length);
        // The bytes after the name's end are kept as zeros.
        const int kept = export_name_kept_length(record, entry);
        memset(string_pool + (stored - string_pool) + kept, 0, size_t(length - kept));
        symbol_table[symbol_count].name = stored;
        ++symbol_count;
        ++module_table[index].export_count;
    }
    return SCAN_OK;
}

}  // namespace

ScanResult scan_object_stream(int32_t index, const char* path, FILE* stream)
{
    ModuleEntry& module = module_table[index];
    module.path = path;
    module.name = nullptr;
    module.export_count = 0;
    module.first_symbol = symbol_count;
    module.stray_byte_page = false;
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
        ScanResult taken = SCAN_OK;
        if (is_export_record(record.type))
            taken = take_export_record(index, record);
        else if (is_module_header_record(record.type))
            taken = take_module_header(index, record);
        if (taken != SCAN_OK)
            return taken;
    }
    // A file this large can never fit a library; the page limit refuses it later.
    module.byte_size = byte_total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(byte_total);
    // The record reader passes over a last byte that begins no record;
    // the body keeps it, on a page of its own where the records fill their
    // last page. A stream that cannot tell its position (a pipe) is taken
    // to hold none: the copy of its body finds out.
    module.stray_byte_page = byte_total % page_size == 0 && ftell(stream) == byte_total + 1;
    if (module.export_count == 0)
        return SCAN_NO_EXPORTS;
    // Every module in the library needs a name.
    if (module.name == nullptr)
        return SCAN_UNSUPPORTED;
    return SCAN_OK;
}

ScanResult scan_object(int32_t index, const char* path)
{
    FILE* stream = open_input_file(path);
    if (stream == nullptr)
        return SCAN_CANNOT_OPEN;
    give_object_file_buffer(stream);
    const ScanResult result = scan_object_stream(index, path, stream);
    fclose(stream);  // read only: nothing is lost if the close fails
    return result;
}
