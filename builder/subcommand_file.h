// The subcommand file: lines of a keyword and a name, "input" for an object
// file and "output" for the library file, read into a name_list shaped like
// a command line.
#pragma once

#include <cstdint>
#include <cstdio>

// Entries 0 (unused), 1 (the library file) and 2 to 257 (object files).
constexpr int name_list_size = 258;

// A keyword or a name has at most this many characters; a line with a
// longer name does not count.
constexpr int subcommand_name_max = 31;

// The result when a line with a keyword was refused: its message is
// printed, and nothing more is to be said.
constexpr int32_t SUBCOMMAND_REFUSED = -1;

// Fills name_list with references to copies of the names in string_pool
// and returns name_count: 2 + the "input" lines that counted (at most one
// past the limit of object files), 0 when the file does not open or a name
// does not fit into the pool, or SUBCOMMAND_REFUSED. Entry 1 is null unless
// an "output" line was stored. Prints its own messages.
int32_t read_subcommand_file(const char* file_name, const char* (&name_list)[name_list_size]);

// The same over a stream that the caller opened and will close, so that
// tests and fuzz targets can drive it from memory; file_name is only for
// the messages.
int32_t read_subcommand_lines(FILE* file, const char* file_name, const char* (&name_list)[name_list_size]);
