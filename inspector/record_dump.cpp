#include "record_dump.h"

#include <cstring>

#include "record_layout.h"

namespace {

// A hex column is stored in 4 bytes, "xx  ", and copied as one 4-byte
// store; the next column or the " |" that follows overwrites the extra space.
constexpr int hex_column_stored_size = 4;

struct DumpTables {
    char hex_column[256][hex_column_stored_size];  // "xx  "
};

constexpr DumpTables make_dump_tables()
{
    DumpTables tables{};
    constexpr char digits[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
        tables.hex_column[b][0] = digits[b >> 4];
        tables.hex_column[b][1] = digits[b & 0xF];
        tables.hex_column[b][2] = ' ';
        tables.hex_column[b][3] = ' ';
    }
    return tables;
}

constexpr DumpTables dump_tables = make_dump_tables();

char* put_hex_column(char* at, uint8_t byte)
{
    memcpy(at, dump_tables.hex_column[byte], hex_column_stored_size);
    return at + dump_column_size;
}

// One line of `count` bytes (1 to 16) starting at record offset `offset`.
inline char* put_dump_line(char* at, const uint8_t* bytes, int offset, int count)
{
    // Offsets never pass 0x00f0, so the high two of the four digits are 00.
    static_assert(record_max_length < 0x100, "line offsets fit in one byte");
    *at++ = '0';
    *at++ = '0';
    at = put_hex_column(at, uint8_t(offset));

    const uint8_t* line = bytes + offset;
    for (int i = 0; i < count; ++i)
        at = put_hex_column(at, line[i]);
    for (int i = count; i < dump_bytes_per_line; ++i) {
        memcpy(at, "   ", dump_column_size);
        at += dump_column_size;
    }
    *at++ = ' ';
    *at++ = '|';
    // Through local copies, which alias nothing: for a full line the
    // compiler then tests all 16 bytes at once instead of one by one.
    uint8_t line_bytes[dump_bytes_per_line];
    char shown[dump_bytes_per_line];
    memcpy(line_bytes, line, size_t(count));
    for (int i = 0; i < count; ++i)
        shown[i] = shown_char(line_bytes[i]);
    memcpy(at, shown, size_t(count));
    at += count;
    *at++ = '\n';
    return at;
}

}  // namespace

char* put_record_dump(char* at, const ObjectRecord& record)
{
    const int length = record.length;
    int offset = 0;
    // Full lines with a count that the compiler knows, so that it unrolls
    // their loops; then the short last line, if any.
    for (; length - offset >= dump_bytes_per_line; offset += dump_bytes_per_line)
        at = put_dump_line(at, record.bytes, offset, dump_bytes_per_line);
    if (offset < length)
        at = put_dump_line(at, record.bytes, offset, length - offset);
    return at;
}
