// sivrak --json: the records of an object file as one JSON document, for
// scripts. Every record with its place, type, length and checksum verdict,
// the fields of the export, module header and source records as the text
// views decode them, and how the walk of the records ended.
#pragma once

#include <cstdio>

// The document for the records of `in`, named `file_name` and of `size`
// bytes (as the text report's size line has them), on `out`. Returns the
// exit status of the text report for the same bytes: 0 at the end of the
// data; 1 for a record cut short or a document that could not be written.
int inspect_records_json(FILE* in, const char* file_name, long long size, FILE* out);

// sivrak --json FILE, and "-" for standard input; returns the exit status.
int run_sivrak_json(const char* file_name);
