// Finding modules of a library by the names a user gives: the one lookup
// of every mode that takes MODULE arguments, and the hint it prints when a
// name misses only by the case of its letters.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

struct Library;

// The modules whose name is exactly `name` (bytes, case-sensitive), in
// directory order.
std::vector<size_t> modules_named(const Library& library, const char* name);

// The modules that one MODULE argument picks: those of that name, or with
// `by_number` the module of that number (decimal, as --list shows it).
std::vector<size_t> modules_chosen(const Library& library, const char* argument, bool by_number);

// "no module NAME in LIB", then, when modules match the name with case
// ignored, "; there is X" or "; there are X and Y" (or "X, Y and Z"), then
// `tail` (for example "; nothing was written.\n"), on `err`.
void print_no_such_module(const Library& library, const char* name, const char* library_name, const char* tail,
                          FILE* err);
// What a MODULE argument that picks no module gets: print_no_such_module,
// or with `by_number` "no module number N in LIB (its modules are #0 to
// #M)", then `tail`.
void print_none_chosen(const Library& library, const char* argument, bool by_number, const char* library_name,
                       const char* tail, FILE* err);

// Marks (in `named`, one entry per module) every module that one of the
// names names; false after print_none_chosen for the first name that
// names none, with `tail`.
bool mark_named_modules(const Library& library, const char* library_name, int name_count, char** names,
                        const char* tail, std::vector<bool>& named, bool by_number = false);
