#include "record_dump.h"

#include <cstring>

#include "record_layout.h"

namespace {

struct DumpTables {
    char hex_column[256][dump_column_size];  // "xx "
    char display[256];                       // the byte, or '.'
};

constexpr DumpTables make_dump_tables()
{
    DumpTables tables{};
    constexpr char digits[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
        tables.hex_column[b][0] = digits[b >> 4];
        tables.hex_column[b][1] = digits[b & 0xF];
        tables.hex_column[b][2] = ' ';
        tables.display[b] = is_printable(uint8_t(b)) ? char(b) : '.';
    }
    return tables;
}

constexpr DumpTables dump_tables = make_dump_tables();

// One line of `count` bytes (1 to 16) starting at record offset `offset`.
char* put_dump_line(char* at, const uint8_t* bytes, int offset, int count)
{
    // Offsets never pass 0x00f0, so the high two of the four digits are 00.
    static_assert(record_max_length < 0x100, "line offsets fit in one byte");
    *at++ = '0';
    *at++ = '0';
    memcpy(at, dump_tables.hex_column[offset], dump_column_size);
    at += dump_column_size;

    for (int i = 0; i < count; ++i) {
        memcpy(at, dump_tables.hex_column[bytes[offset + i]], dump_column_size);
        at += dump_column_size;
    }
    for (int i = count; i < dump_bytes_per_line; ++i) {
        memcpy(at, "   ", dump_column_size);
        at += dump_column_size;
    }
    *at++ = ' ';
    *at++ = '|';
    for (int i = 0; i < count; ++i)
        *at++ = dump_tables.display[bytes[offset + i]];
    *at++ = '\n';
    return at;
}

}  // namespace

void dump_record(const ObjectRecord& record, ReportBuffer& buffer)
{
    char* start = reserve_report_space(buffer, dump_max_size);
    char* at = start;
    const int length = record.length;
    for (int offset = 0; offset < length; offset += dump_bytes_per_line) {
        const int left = length - offset;
        at = put_dump_line(at, record.bytes, offset, left < dump_bytes_per_line ? left : dump_bytes_per_line);
    }
    buffer.fill += size_t(at - start);
}
