// sivrak --library: the report of a library file, page by page: the header
// record, every directory record with one line per entry, then each module
// under a line that names it and its pages, its records shown as in the
// report of an object file. The zero bytes that fill pages are skipped.
#pragma once

#include <cstdio>

// From the "LIB file" line to the end; returns the exit status: 1 when the
// report could not be written or the reader's steps, the same as orvex
// --check runs, found any problem (a checksum shown as NG included), else 0.
int inspect_library(FILE* in, const char* file_name, FILE* out);

int run_sivrak_library(const char* file_name);
