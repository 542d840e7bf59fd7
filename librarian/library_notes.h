// --check's notes: what is no damage, and leaves the verdict as it is, but
// may surprise a user of the library. Each is one line that begins with
// "note: ".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct Library;

// For a library whose structure is sound, in module directory order and
// then in symbol directory order: modules that share a name (only the
// first can be named), a module name that --extract refuses as a file
// name, names that differ only in case (one file name for --extract), and
// a symbol that more than one module exports. Nothing for any
// other library, whose names cannot be trusted.
std::vector<std::string> library_notes(const Library& library);
// Each note as a line: "note: " and the note.
void print_library_notes(const Library& library, FILE* out);
