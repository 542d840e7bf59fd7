// The inspector's run: banner, command line, the file's name and size, and
// the record loop with its BLOCK lines, check sum lines, dumps and views.
#pragma once

#include <cstdio>

// The record loop over an open stream, from the "OBJ file" line to the end:
// returns the exit status (0 at the end of the data; 1 for a cut-short
// record or a report that could not be written). Never ends the process.
int inspect_records(FILE* in, const char* file_name, FILE* out);

// The whole program; returns its exit status.
int run_sivrak(int argc, char** argv);
