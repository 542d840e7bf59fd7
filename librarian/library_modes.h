// The modes of orvex that read a library instead of building one: --list,
// --check, --extract and --print. Each returns the exit status; they
// print, the reader they rest on (library/library_reader.h) does not.
#pragma once

#include <cstdio>

struct Library;
struct LibraryProblem;

// How --extract and --print pick modules and where --extract writes.
struct ModuleChoice {
    bool by_number = false;        // the MODULE arguments are module numbers
    const char* folder = nullptr;  // null: the current folder
};

// One line per module and per symbol that could be read, in directory
// order, on `out`. Every problem found without walking the module bodies
// (the file's length, the header, the directories, the counts, the orders,
// the modules' pages) goes to `err` as --check prints it, and makes it 1.
int list_library(FILE* stream, const char* library_name, FILE* out, FILE* err);
// The same as one JSON document on `out`, its problems in it.
int list_library_json(FILE* stream, const char* library_name, FILE* out);
int run_library_list(const char* library_name, bool json = false);

// One line per problem on `out`, then a summary line; 0 when intact.
int check_library(FILE* stream, const char* library_name, FILE* out);
// What --check reads, for both its forms: the structure, and the bodies of
// a library that could be read.
void read_checked_library(FILE* stream, Library& library);
int check_library_json(FILE* stream, const char* library_name, FILE* out);
int run_library_check(const char* library_name, bool json = false);

// --check's line for one problem: "page P, offset O: problem".
void print_problem_line(const Library& library, const LibraryProblem& problem, FILE* out);
// The lines of the problems kept, then the summary line of a library that
// is not intact.
void print_problems(const Library& library, const char* library_name, FILE* out);

// Writes the named modules (every module when there are none) into the
// current folder as NAME.obj, each through the shared replacing routine;
// refuses before the first file when the library's structure or a chosen
// module is damaged, a name cannot be a file name, or a destination cannot
// be written.
int run_library_extract(const char* library_name, int module_name_count, char** module_names,
                        const ModuleChoice& choice = ModuleChoice{});

// Writes the object file of the first module named `module_name` (the
// bytes that --extract would write) to `out`, and nothing else there;
// refuses, before the first byte, what --extract refuses (a library that
// cannot be trusted, a name of no module, a damaged module) and a terminal.
// run_library_print writes to standard output and tells a failed write.
int print_library_module(FILE* library_stream, const char* library_name, const char* module_name, FILE* out,
                         const ModuleChoice& choice = ModuleChoice{});
int run_library_print(const char* library_name, const char* module_name, const ModuleChoice& choice = ModuleChoice{});

// --add: LIB made anew from its modules in library order, each that an
// object file's module of the same name replaces taken at its place, then
// the object files whose modules are new; the plain build of the object
// files where LIB holds no library yet.
int run_library_add(const char* library_name, int object_count, char** object_files);

// --delete: LIB made anew from the modules that no name asks for.
int run_library_delete(const char* library_name, int module_name_count, char** module_names);

// True when a module name, with ".obj" after it, may be used as a file name
// in the current folder: 0x21 to 0x7E only, no folder separator or drive
// colon, none of < > " | ? *, not a name that Windows keeps for a device.
// ("." and ".." are no danger: they become "..obj" and "...obj".)
bool is_safe_module_file_name(const char* name, size_t length);
