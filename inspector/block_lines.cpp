/*
 * Formats the lines before a record's dump piece by piece, each call returning the new end of the
 * text. Room is not checked here: the caller provides block_lines_max_size or checksum_line_size
 * bytes.
 */
#include "block_lines.h"

#include "text_pieces.h"

namespace {

char* put_hex_byte(char* at, uint8_t byte)
{
    constexpr char digits[] = "0123456789abcdef";
    *at++ = digits[byte >> 4];
    *at++ = digits[byte & 0xF];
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
    // A length of 18 reads "0x12(18)".
    at = put_hex_byte(at, record.length);
    at = put_text(at, id_line_decimal_start);
    at = put_decimal(at, record.length);
    return put_text(at, id_line_end);
}

char* put_checksum_line(char* at, bool checksum_ok)
{
    return put_text(at, checksum_ok ? checksum_line_ok : checksum_line_ng);
}
