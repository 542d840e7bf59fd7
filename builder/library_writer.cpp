/*
 * Encodes the library's header page and its two directories from the run-wide tables, and copies
 * finished temporary files behind them. Both directories pass through one DirectoryRecord:
 * start_directory, then make_room before each entry, then finish_directory, which closes the last
 * record and pads to a whole page. Sizes are counted whether or not bytes are written, so a
 * measuring pass and a writing pass agree. The directories must be done before append_file runs,
 * since it overwrites the string_pool that holds their names.
 */
#include "library_writer.h"

#include <cstring>

#include "builder_tables.h"
#include "checked_io.h"
#include "library_layout.h"
#include "object_record.h"
#include "platform.h"
#include "record_layout.h"
#include "stream_buffers.h"

namespace {

// One directory record being built; it is written as soon as it is closed,
// so no directory is ever held whole.
struct DirectoryRecord {
    uint8_t bytes[record_buffer_size];
    // Index in `bytes` where the next entry goes; on closing, the checksum takes that place.
    int fill;
    // Bytes of the records closed so far, padding included at the end; the open record is not in
    // it.
    int32_t size;
    FILE* out;  // null: measuring, nothing is written
    // Stays set after the first refused write: later writes are skipped, counting goes on, and
    // finish_directory reports it.
    bool write_failed;
    // Longest whole record, checksum byte included. The record's length is stored in one byte, so
    // this may not pass 255.
    int max_length;
    uint8_t type;
};

void start_directory(DirectoryRecord& d, FILE* out, int max_length, uint8_t type)
{
    d.fill = directory_first_entry_offset;
    d.size = 0;
    d.out = out;
    d.write_failed = false;
    d.max_length = max_length;
    d.type = type;
}

// The checksum covers type and length, so both are set before it. The length counts the checksum
// byte too: with fill 40 the checksum goes to index 40 and the length byte is 41.
void close_record(DirectoryRecord& d, uint8_t type)
{
    d.bytes[record_type_offset] = type;
    d.bytes[record_length_offset] = static_cast<uint8_t>(d.fill + 1);
    d.bytes[d.fill] = record_checksum(d.bytes, d.fill);
    if (d.out != nullptr && !d.write_failed && !write_bytes(d.out, d.bytes, d.fill + 1))
        d.write_failed = true;
    d.size += d.fill + 1;
    d.fill = directory_first_entry_offset;
}

// With max_length 100 and fill 90, an entry of 9 bytes fits and leaves index 99 for the checksum;
// one of 10 does not.
bool fits(const DirectoryRecord& d, int entry_size)
{
    // Room for the entry and the checksum byte within max_length.
    return d.fill + entry_size <= d.max_length - 1;
}

// Makes room for the next entry, closing the current record if need be.
// False when the entry would not fit even into an empty record: the buffer
// is never written past.
bool make_room(DirectoryRecord& d, int entry_size, bool first_entry)
{
    if (fits(d, entry_size))
        return true;
    // Before the first entry the record is still empty, so closing it would gain no room and would
    // write a record without entries.
    if (first_entry)
        return false;
    close_record(d, d.type);
    return fits(d, entry_size);
}

int32_t finish_directory(DirectoryRecord& d, uint8_t last_type)
{
    // Runs even when no entry was added, so an empty table still gives one record of the last
    // type, and the directory takes at least one page.
    close_record(d, last_type);
    const int32_t rest = d.size % page_size;
    if (rest != 0) {
        if (d.out != nullptr && !d.write_failed && !write_zero_bytes(d.out, page_size - rest))
            d.write_failed = true;
        d.size += page_size - rest;
    }
    return d.write_failed ? DIRECTORY_WRITE_FAILED : d.size;
}

}  // namespace

int64_t page_count_of(int64_t byte_count)
{
    // Adding the remainder's page after the division, not page_size - 1 before it, keeps large
    // counts from overflowing. 0 bytes give 0 pages, page_size + 1 bytes give 2.
    return byte_count / page_size + (byte_count % page_size != 0 ? 1 : 0);
}

int32_t write_symbol_directory(FILE* symbol_directory_file)
{
    DirectoryRecord d;
    start_directory(d, symbol_directory_file, symbol_record_max_length, symbol_directory_record_type);
    for (int32_t i = 0; i < symbol_count; ++i) {
        const SymbolEntry& symbol = symbol_table[symbol_order[i]];
        const int length = static_cast<int>(strlen(symbol.name));
        // This test comes before the length is cut to one byte: a name that passes is shorter than
        // a record, so the cast loses nothing.
        if (!make_room(d, symbol_entry_fixed_size + length, i == 0))
            return 0;
        uint8_t* entry = d.bytes + d.fill;
        put_u16_be(entry, 0, symbol.module_number);
        entry[symbol_entry_name_length_offset] = static_cast<uint8_t>(length);
        memcpy(entry + symbol_entry_fixed_size, symbol.name, length);
        d.fill += symbol_entry_fixed_size + length;
    }
    return finish_directory(d, symbol_directory_last_record_type);
}

int32_t write_module_directory(int32_t symbol_directory_size, int32_t module_directory_size,
                               FILE* module_directory_file)
{
    DirectoryRecord d;
    // A null stream makes this the measuring pass. Its entries carry provisional page numbers,
    // which are never written; their width is fixed, so the size is right all the same.
    start_directory(d, module_directory_size != 0 ? module_directory_file : nullptr,
                    module_record_max_length, module_directory_record_type);
    // The 1 is the header page. With two pages of symbol directory and one of module directory
    // this is 4, so a module whose first_body_page is 0 gets page 4.
    const int32_t pages_before_bodies = (symbol_directory_size + module_directory_size) / page_size + 1;
    for (int32_t k = 0; k < module_count; ++k) {
        const ModuleEntry& module = module_table[module_order[k]];
        const int length = static_cast<int>(strlen(module.name));
        if (!make_room(d, module_entry_fixed_size + length, k == 0))
            return 0;
        uint8_t* entry = d.bytes + d.fill;
        memcpy(entry, library_stamp, library_stamp_size);
        put_u16_be(entry, module_entry_first_page_offset, module.first_body_page + pages_before_bodies);
        put_u16_be(entry, module_entry_page_count_offset, static_cast<int32_t>(page_count_of(module.byte_size)));
        entry[module_entry_name_length_offset] = static_cast<uint8_t>(length);
        memcpy(entry + module_entry_fixed_size, module.name, length);
        d.fill += module_entry_fixed_size + length;
    }
    return finish_directory(d, module_directory_last_record_type);
}

bool fits_page_limit(int32_t module_directory_size, int32_t symbol_directory_size, int32_t body_pages)
{
    // The widened second term makes the whole sum 64-bit, so large areas cannot overflow before
    // the comparison.
    const int64_t library_pages =
        1 + int64_t(module_directory_size / page_size) + symbol_directory_size / page_size + body_pages;
    return library_pages <= max_library_pages;
}

LibraryResult write_library_header(int32_t module_directory_size, FILE* library_file)
{
    // Starts as zeros, so whatever the fields below do not set, up to the page's end, is written
    // as zero.
    uint8_t page[page_size] = {};
    page[record_type_offset] = library_header_record_type;
    page[record_length_offset] = header_record_length;
    page[header_zero_offset] = 0x00;
    memcpy(page + header_stamp_offset, library_stamp, library_stamp_size);
    memcpy(page + header_second_stamp_offset, library_stamp, library_stamp_size);
    put_u16_be(page, header_module_count_offset, module_count);
    put_u16_be(page, header_symbol_count_offset, symbol_count);
    // The symbol directory follows the header, page 0, and the module directory: with two pages of
    // the latter it begins at page 3.
    put_u16_be(page, header_symbol_directory_page_offset, (module_directory_size + page_size) / page_size);
    page[header_identifier_length_offset] = tool_identifier_size;
    memcpy(page + header_identifier_offset, tool_identifier, tool_identifier_size);
    // Comes after the other fields, since it sums the bytes in front of it.
    page[header_checksum_offset] = record_checksum(page, header_checksum_offset);
    return write_bytes(library_file, page, page_size) ? LIBRARY_OK : LIBRARY_WRITE_FAILED;
}

// The library file is written front to back only, so its position is
// always its end already: it is not moved there, which a pipe or a terminal
// would refuse.
LibraryResult append_file(FILE* library_file, FILE* temporary_file)
{
    // Writing left the position at the end; without this the copy would find nothing to read.
    if (!seek_to(temporary_file, 0, SEEK_SET))
        return TEMPORARY_READ_FAILED;
    static_assert(append_chunk_size == string_pool_size);
    size_t n;
    // A short read ends the loop, at the end of the file or on an error, and ferror tells the two
    // apart afterwards. A file of exactly whole chunks takes one more round, with n at 0.
    do {
        n = fread(string_pool, 1, append_chunk_size, temporary_file);
        if (!write_bytes(library_file, string_pool, n))
            return LIBRARY_WRITE_FAILED;
    } while (n == append_chunk_size);
    return ferror(temporary_file) ? TEMPORARY_READ_FAILED : LIBRARY_OK;
}
