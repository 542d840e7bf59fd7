// The hexadecimal and character dump of one record: all L bytes, 16 to a
// line, each line
//
//   "%04x " offset, then "%02x " per byte ("   " per byte missing from a
//   short last line), then " |", one character per byte, "\n"
//
// where the character is the byte itself when printable, else '.'.
#pragma once

#include "object_record.h"

constexpr int dump_bytes_per_line = 16;
constexpr int dump_offset_size = 5;  // "0000 "
constexpr int dump_column_size = 3;  // "xx "
constexpr int dump_bar_size = 2;     // " |"
constexpr int dump_line_size =
    dump_offset_size + dump_bytes_per_line * dump_column_size + dump_bar_size + dump_bytes_per_line + 1;
static_assert(dump_line_size == 71 + 1, "a full line is 71 characters and its newline");

constexpr int dump_max_lines = (record_max_length + dump_bytes_per_line - 1) / dump_bytes_per_line;
constexpr int dump_max_size = dump_max_lines * dump_line_size;

// Writes the dump of the record's L bytes at `at`, which has room for
// dump_max_size bytes; reads no byte past them. Returns the end of the text.
char* put_record_dump(char* at, const ObjectRecord& record);
