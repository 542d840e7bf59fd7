// Opening an input file (an object file, a subcommand file, a library) or
// standard input to be read from its start.
#pragma once

#include <cstdio>

// Opens the file for reading bytes without translation ("rb"); null when it
// cannot be opened or is a folder. fopen accepts a folder, but reading it
// fails at once, which a reader would take for an empty file.
FILE* open_input_file(const char* path);

// Standard input for reading bytes without translation; null when it has no
// open file behind it or is a folder, as for a name.
FILE* open_standard_input();
