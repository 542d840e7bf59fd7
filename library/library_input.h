// Opening a library file for the reader, which seeks and takes the file's
// length from the size that the system records: the same for --list,
// --check, --extract and sivrak --library.
#pragma once

#include <cerrno>
#include <cstdio>

#include "library_layout.h"

// Bytes copied at most from what records no size: the format's pages and
// one byte more, so that a longer input still reads as too large.
constexpr long long library_input_limit = static_cast<long long>(max_library_pages) * page_size + 1;

// "-" is standard input. A file whose size the system records (a regular
// file) is read where it is. Anything else (standard input, a pipe, a named
// pipe, a device) is first copied into a temporary file, at most
// library_input_limit bytes. Null when the name cannot be opened, is a
// folder or fails a read, or when no temporary copy could be made. The
// stream has no stdio buffer: the reader reads it in large blocks of its
// own.
FILE* open_library_input(const char* name);

// True when the stream is a copy that open_library_input cut at
// library_input_limit bytes: the input went on past every page that a
// library can have, and the copy's length is not the input's.
bool library_input_cut(FILE* stream);

// Closes what open_library_input opened (fclose, and the copy is no
// longer taken for a cut one).
void close_library_input(FILE* stream);

// True when `path` leads to the library that `stream`, opened by
// open_library_input(name), reads: the very file, or for "-" the file
// behind standard input, which the stream is a copy of.
bool is_library_input(FILE* stream, const char* name, const char* path);

// The frame of every mode that reads a library: opens `name` as above, runs
// mode(stream) and closes the stream, returning mode's status. When it
// cannot be opened, cannot_open(name, errno) says so and the status is 1.
template <typename Mode>
int with_library_input(const char* name, void (*cannot_open)(const char* name, int error), Mode mode)
{
    errno = 0;
    FILE* stream = open_library_input(name);
    if (stream == nullptr) {
        cannot_open(name, errno);
        return 1;
    }
    const int status = mode(stream);
    close_library_input(stream);
    return status;
}
