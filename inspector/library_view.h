// sivrak --library: the report of a library file, page by page: the header
// record, every directory record with one line per entry, then each module
// under a line that names it and its pages, its records shown as in the
// report of an object file. The zero bytes that fill pages are skipped.
#pragma once

#include <cstdio>

// From the "LIB file" line to the end; returns the exit status: 0 when the
// library holds together, 1 after a "Hmm..." diagnostic or a report that
// could not be written.
int inspect_library(FILE* in, const char* file_name, FILE* out);

int run_sivrak_library(const char* file_name);
