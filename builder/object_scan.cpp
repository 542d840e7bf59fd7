#include "object_scan.h"

#include <climits>
#include <cstring>

#include "builder_tables.h"
#include "checked_io.h"
#include "content_hash.h"
#include "input_file.h"
#include "library_input.h"
#include "library_layout.h"
#include "platform.h"
#include "record_block_reader.h"
#include "object_record.h"
#include "record_fields.h"
#include "record_layout.h"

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

namespace {

// What the scan does with every piece it reads: the hash, and for a
// piped file its copy, up to the most that any library can hold.
struct ScanPieces {
    ContentHash hash;
    FILE* copy;
    long long copied;
    bool copy_failed;
};

void take_piece(void* context, const uint8_t* bytes, size_t count)
{
    ScanPieces& pieces = *static_cast<ScanPieces*>(context);
    add_to_content_hash(pieces.hash, bytes, count);
    if (pieces.copy == nullptr || pieces.copy_failed)
        return;
    // Past the limit the copy stops: such a file is too large for any
    // library, which the plan finds from its length before any copy.
    const long long room = library_input_limit - pieces.copied;
    const size_t kept = static_cast<long long>(count) < room ? count : static_cast<size_t>(room > 0 ? room : 0);
    if (!write_bytes(pieces.copy, bytes, kept))
        pieces.copy_failed = true;
    pieces.copied += static_cast<long long>(kept);
}

ScanResult walk_records(int32_t index, RecordBlockReader& reader)
{
    ModuleEntry& module = module_table[index];
    // Wider than byte_size: a file past 2 GiB must not overflow the total.
    int64_t byte_total = 0;
    ObjectRecord record;
    for (;;) {
        const RecordReadResult read = next_record(reader, record);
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
    // A file this large can never fit a library; the plan refuses it.
    module.byte_size = byte_total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(byte_total);
    // A last byte that begins no record stays in the body.
    module.content_length = byte_total + static_cast<int64_t>(bytes_left_over(reader));
    if (module.export_count == 0)
        return SCAN_NO_EXPORTS;
    // Every module in the library needs a name.
    if (module.name == nullptr)
        return SCAN_UNSUPPORTED;
    return SCAN_OK;
}

ScanResult scan_with_pieces(int32_t index, const char* path, FILE* stream, long long length, FILE* source,
                            long long source_offset, ScanPieces& pieces)
{
    ModuleEntry& module = module_table[index];
    module.path = path;
    module.name = nullptr;
    module.export_count = 0;
    module.first_symbol = symbol_count;
    module.source = source;
    module.source_offset = source_offset;
    module.owns_source = false;
    start_content_hash(pieces.hash);
    static RecordBlockReader reader;
    start_record_walk(reader, stream, length);
    reader.piece_read = take_piece;
    reader.piece_context = &pieces;
    const ScanResult result = walk_records(index, reader);
    module.content_hash = content_hash_value(pieces.hash);
    return result;
}

}  // namespace

ScanResult scan_object_stream(int32_t index, const char* path, FILE* stream, long long length, FILE* source,
                              long long source_offset)
{
    ScanPieces pieces{};
    return scan_with_pieces(index, path, stream, length, source, source_offset, pieces);
}

ScanResult scan_object(int32_t index, const char* path)
{
    FILE* stream = open_input_file(path);
    if (stream == nullptr)
        return SCAN_CANNOT_OPEN;
    ScanPieces pieces{};
    if (recorded_size(stream) == 0) {
        pieces.copy = open_temporary_file();
        if (pieces.copy == nullptr) {
            fclose(stream);
            return SCAN_CANNOT_COPY;
        }
    }
    ScanResult result = scan_with_pieces(index, path, stream, -1, pieces.copy, 0, pieces);
    fclose(stream);  // read only: nothing is lost if the close fails
    if (pieces.copy != nullptr) {
        // The table owns the copy from here, on every path.
        module_table[index].owns_source = true;
        if (result == SCAN_OK && (pieces.copy_failed || !flush_stream(pieces.copy)))
            result = SCAN_COPY_FAILED;
    }
    return result;
}
