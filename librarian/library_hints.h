// What the library modes tell beyond a problem list: the system's reason
// when a file cannot be opened, and what a file given as a library is when
// it is none (an object file, a text file).
#pragma once

#include <cstdio>
#include <string>

struct Library;

// "NAME is an object file, not a library: ..." or "NAME is a text file,
// not a library", for a library whose header record is none; else "".
std::string not_a_library_hint(const Library& library, const char* library_name);
// The hint as a line on `err`, when there is one.
void print_not_a_library_hint(const Library& library, const char* library_name, FILE* err);

// "can't ACTION NAME: REASON" on standard error, the reason from `error`
// (an errno value), or "can't ACTION NAME." when none is known (0).
void print_cannot(const char* action, const char* name, int error);
// The same for "open".
void print_cannot_open(const char* name, int error);
