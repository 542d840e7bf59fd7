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

// A line with no byte in it: "00" and the offset's two digits go in front,
// the hex columns and characters over it, the newline after the last.
constexpr char blank_line[dump_line_size + 1] =
    "00                                                    |                 ";
static_assert(sizeof blank_line == dump_line_size + 1, "a blank line is as long as a full one");

char* put_hex_column(char* at, uint8_t byte)
{
    memcpy(at, dump_tables.hex_column[byte], hex_column_stored_size);
    return at + dump_column_size;
}

// One full line of 16 bytes starting at record offset `offset`: a count
// that the compiler knows, so that it unrolls the loops and writes whole
// words.
char* put_full_line(char* at, const uint8_t* bytes, int offset)
{
    // Offsets never pass 0x00f0, so the high two of the four digits are 00.
    static_assert(record_max_length < 0x100, "line offsets fit in one byte");
    at[0] = '0';
    at[1] = '0';
    put_hex_column(at + 2, uint8_t(offset));
    // Through a local copy, which aliases nothing: the compiler then tests
    // all 16 bytes at once instead of one by one.
    uint8_t line_bytes[dump_bytes_per_line];
    memcpy(line_bytes, bytes + offset, dump_bytes_per_line);
    char* column = at + dump_offset_size;
    for (int i = 0; i < dump_bytes_per_line; ++i)
        column = put_hex_column(column, line_bytes[i]);
    column[0] = ' ';
    column[1] = '|';
    char shown[dump_bytes_per_line];
    for (int i = 0; i < dump_bytes_per_line; ++i)
        shown[i] = shown_char(line_bytes[i]);
    memcpy(column + dump_bar_size, shown, dump_bytes_per_line);
    column[dump_bar_size + dump_bytes_per_line] = '\n';
    return at + dump_line_size;
}

// The short last line, of `count` bytes (1 to 15): the blank line, whole,
// and the bytes over it. Reads no byte past the record's L.
char* put_short_line(char* at, const uint8_t* bytes, int offset, int count)
{
    memcpy(at, blank_line, dump_line_size);
    put_hex_column(at + 2, uint8_t(offset));
    const uint8_t* line = bytes + offset;
    char* column = at + dump_offset_size;
    for (int i = 0; i < count; ++i)
        column = put_hex_column(column, line[i]);
    char* shown = at + dump_offset_size + dump_bytes_per_line * dump_column_size + dump_bar_size;
    for (int i = 0; i < count; ++i)
        shown[i] = shown_char(line[i]);
    shown[count] = '\n';
    return shown + count + 1;
}

}  // namespace

char* put_record_dump(char* at, const ObjectRecord& record)
{
    const int length = record.length;
    int offset = 0;
    for (; length - offset >= dump_bytes_per_line; offset += dump_bytes_per_line)
        at = put_full_line(at, record.bytes, offset);
    if (offset < length)
        at = put_short_line(at, record.bytes, offset, length - offset);
    return at;
}
