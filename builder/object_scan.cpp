#include "object_scan.h"

#include <cerrno>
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

ScanRefusal scan_refusal;
long long scan_record_count;

namespace {

// A refusal of the record being taken: its reason, and the byte it names
// as a record offset (-1: none).
ScanResult refuse(ScanResult result, ScanReason reason, int at = -1, int value = 0)
{
    scan_refusal.reason = reason;
    scan_refusal.byte_offset = at < 0 ? -1 : scan_refusal.record_offset + at;
    scan_refusal.value = value;
    return result;
}

// A refusal that concerns the file, not one of its records: its reason
// and the system's errno.
ScanResult refuse_file(ScanResult result, ScanReason reason, int error, long long bytes_read = 0)
{
    scan_refusal = ScanRefusal{};
    scan_refusal.reason = reason;
    scan_refusal.record_offset = bytes_read;
    scan_refusal.system_error = error;
    return result;
}

// The first byte of a module name outside 0x20 to 0x7E.
int first_unprintable(const uint8_t* bytes, int length)
{
    for (int i = 0; i < length; ++i)
        if (!is_printable(bytes[i]))
            return i;
    return -1;
}

// Names and the bytes that locate them are taken only from the body.
ScanResult take_module_header(int32_t index, const ObjectRecord& record)
{
    if (!field_in_body(record, module_variant_offset, 1))
        return refuse(SCAN_UNSUPPORTED, REASON_HEADER_NO_VARIANT);
    const uint8_t variant = record.bytes[module_variant_offset];
    if (!builder_accepts_variant(variant))
        return refuse(SCAN_UNSUPPORTED, REASON_VARIANT, module_variant_offset, variant);
    const int p = *module_name_offset(variant);
    // The length byte is named where it lies inside the body.
    if (!counted_text_in_body(record, p))
        return refuse(SCAN_UNSUPPORTED, REASON_HEADER_NAME_OUTSIDE, field_in_body(record, p, 1) ? p : -1, variant);
    const int length = record.bytes[p];
    const int bad = first_unprintable(record.bytes + p + 1, length);
    if (bad >= 0)
        return refuse(SCAN_UNSUPPORTED, REASON_NAME_NOT_PRINTABLE, p + 1 + bad, record.bytes[p + 1 + bad]);
    const char* stored = append_to_pool(record.bytes + p + 1, length);
    if (stored == nullptr)
        return refuse(SCAN_POOL_FULL, REASON_POOL_FULL, p, length);
    module_table[index].name = stored;
    return SCAN_OK;
}

ScanResult take_export_record(int32_t index, const ObjectRecord& record)
{
    ExportEntry entry;
    for (int s = export_first_entry_offset; export_entry_starts_at(record, s); s = entry.next_entry) {
        // An entry of a kind without a layout is refused, whatever its bytes.
        const ExportEntryFit fit = read_export_entry(record, s, entry);
        if (fit != ENTRY_KIND_OUTSIDE && !entry.kind_has_layout)
            return refuse(SCAN_UNSUPPORTED, REASON_ENTRY_KIND, s + export_entry_kind_offset, entry.kind);
        if (fit != ENTRY_FITS)
            return refuse(SCAN_UNSUPPORTED, REASON_ENTRY_OUTSIDE, s);
        const int length = entry.name_length;
        // One byte tighter than for module names: a symbol name never takes
        // the pool's last byte. The pool test comes before the count test.
        if (!pool_fits(length + 1))
            return refuse(SCAN_POOL_FULL, REASON_POOL_FULL, entry.name_length_offset, length);
        if (symbol_count == symbol_limit)
            return refuse(SCAN_TOO_MANY_SYMBOLS, REASON_TOO_MANY_SYMBOLS, s);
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
    for (;; ++scan_record_count) {
        const RecordReadResult read = next_record(reader, record);
        // Bytes that could not be read are no end of the file.
        if (read != RECORD_WHOLE && reader.read_failed)
            return refuse_file(SCAN_CANNOT_OPEN, REASON_READ_FAILED, reader.read_error, byte_total);
        if (read == RECORD_END)
            break;
        scan_refusal.record_number = scan_record_count;
        scan_refusal.record_offset = byte_total;
        scan_refusal.record_type = record.type;
        if (read == RECORD_CUT_SHORT)
            return refuse(SCAN_UNSUPPORTED, record.length < record_header_size ? REASON_LENGTH_BELOW_TWO
                                                                               : REASON_RECORD_CUT_SHORT,
                          record_length_offset, record.length);
        byte_total += record.length;
        if (!record_checksum_ok(record))
            return refuse(SCAN_UNSUPPORTED, REASON_CHECKSUM, -1, record_byte_sum(record));
        ScanResult taken = SCAN_OK;
        if (is_export_record(record.type))
            taken = take_export_record(index, record);
        else if (is_module_header_record(record.type))
            taken = take_module_header(index, record);
        if (taken != SCAN_OK)
            return taken;
    }
    scan_refusal.record_number = -1;
    // A file this large can never fit a library; the plan refuses it.
    module.byte_size = byte_total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(byte_total);
    // A last byte that begins no record stays in the body.
    module.content_length = byte_total + static_cast<int64_t>(bytes_left_over(reader));
    if (module.export_count == 0)
        return refuse(SCAN_NO_EXPORTS, REASON_NO_EXPORTS);
    // Every module in the library needs a name.
    if (module.name == nullptr)
        return refuse(SCAN_UNSUPPORTED, REASON_NO_MODULE_HEADER);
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
    scan_refusal = ScanRefusal{};
    scan_record_count = 0;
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
    errno = 0;
    FILE* stream = open_input_file(path);
    if (stream == nullptr)
        return refuse_file(SCAN_CANNOT_OPEN, REASON_CANNOT_OPEN, errno);
    ScanPieces pieces{};
    if (recorded_size(stream) == 0) {
        errno = 0;
        pieces.copy = open_temporary_file();
        if (pieces.copy == nullptr) {
            const int error = errno;
            fclose(stream);
            return refuse_file(SCAN_CANNOT_COPY, REASON_CANNOT_COPY, error);
        }
    }
    ScanResult result = scan_with_pieces(index, path, stream, -1, pieces.copy, 0, pieces);
    fclose(stream);  // read only: nothing is lost if the close fails
    if (pieces.copy != nullptr) {
        // The table owns the copy from here, on every path.
        module_table[index].owns_source = true;
        errno = 0;
        if (result == SCAN_OK && (pieces.copy_failed || !flush_stream(pieces.copy)))
            result = refuse_file(SCAN_COPY_FAILED, REASON_COPY_FAILED, errno);
    }
    return result;
}
