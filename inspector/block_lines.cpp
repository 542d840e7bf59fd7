#include "block_lines.h"

#include <cstring>

namespace {

// The text of a string literal, without its terminating zero byte.
template <size_t N>
char* put_text(char* at, const char (&text)[N])
{
    memcpy(at, text, N - 1);
    return at + N - 1;
}

char* put_hex_byte(char* at, uint8_t byte)
{
    constexpr char digits[] = "0123456789abcdef";
    *at++ = digits[byte >> 4];
    *at++ = digits[byte & 0xF];
    return at;
}

char* put_decimal(char* at, long long value)
{
    char reversed[block_number_max_digits];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        *at++ = reversed[--count];
    return at;
}

}  // namespace

char* put_block_lines(char* at, long long block_number, const ObjectRecord& record)
{
    at = put_text(at, block_line_start);
    at = put_decimal(at, block_number);
    at = put_text(at, id_line_start);
    at = put_hex_byte(at, record.type);
    at = put_text(at, id_line_size_label);
    at = put_hex_byte(at, record.length);
    at = put_text(at, id_line_decimal_start);
    at = put_decimal(at, record.length);
    return put_text(at, id_line_end);
}

char* put_checksum_line(char* at, bool checksum_ok)
{
    return put_text(at, checksum_ok ? checksum_line_ok : checksum_line_ng);
}
