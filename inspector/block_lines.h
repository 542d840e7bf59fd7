// The lines in front of each record's dump, formatted by hand into the
// record's text (a printf per record would cost more than the dump):
//
//   "\n\nBLOCK #%lld\n\tID = 0x%02x   blocksize = 0x%02x(%d)\n"
//   "\tcheck sum ... %s \n\n"           with "OK" or "NG"
#pragma once

#include "object_record.h"
#include "text_pieces.h"

constexpr char block_line_start[] = "\n\nBLOCK #";
constexpr char id_line_start[] = "\n\tID = 0x";
constexpr char id_line_size_label[] = "   blocksize = 0x";
constexpr char id_line_decimal_start[] = "(";
constexpr char id_line_end[] = ")\n";
constexpr char checksum_line_ok[] = "\tcheck sum ... OK \n\n";
constexpr char checksum_line_ng[] = "\tcheck sum ... NG \n\n";

constexpr int block_number_max_digits = decimal_max_digits;
constexpr int length_max_digits = 3;
constexpr int block_lines_max_size = int(sizeof block_line_start - 1) + block_number_max_digits +
                                     int(sizeof id_line_start - 1) + 2 + int(sizeof id_line_size_label - 1) + 2 +
                                     int(sizeof id_line_decimal_start - 1) + length_max_digits +
                                     int(sizeof id_line_end - 1);
constexpr int checksum_line_size = int(sizeof checksum_line_ok - 1);
static_assert(sizeof checksum_line_ok == sizeof checksum_line_ng);
static_assert(record_max_length < 1000, "the length's decimal digits fit");

// The BLOCK line and the ID line of the record numbered `block_number`
// (from 0, never negative); returns the end of the text.
char* put_block_lines(char* at, long long block_number, const ObjectRecord& record);

// The check sum line; returns the end of the text.
char* put_checksum_line(char* at, bool checksum_ok);
