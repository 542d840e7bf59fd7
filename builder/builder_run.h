// The run of orvex: banner, the names from the command line or a subcommand
// file, the scans, the ordering and the library file, written in one pass. It decides the exit status and prints the
// build's messages but the subcommand file's own (subcommand_file.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "library_output.h"

enum BuildForm : int32_t {
    BUILD_FROM_NAMES = 0,            // libfile objfile1 [ objfile2 ... ]
    BUILD_FROM_SUBCOMMAND_FILE = 1,  // -sub=subcmdfile, alone
};

// "Orvex object module library builder" on standard error, and the usage
// text, also on standard error.
void print_banner();
void print_usage();

// Whether an argument is -sub=subcmdfile: the prefix in any case.
bool is_subcommand_argument(const char* argument);

// Returns the exit status: 0 after a complete run, 1 after any message.
// argv[1] is the library file, or for BUILD_FROM_SUBCOMMAND_FILE the -sub=
// argument.
int run_builder(int argc, char** argv, BuildForm form);

// After a failed write: "can't remove NAME" on standard error for the file
// that could not be removed, if there is one.
void print_left_behind(const ReplacedFile& file);

// Where the build reads an object file's bytes when not from the file at
// its name: `length` bytes at `offset` of an open stream (a module of the
// library being changed, or the copy of a piped file), which the caller
// keeps open for the whole build.
struct ObjectSource {
    FILE* stream;  // null: the file at its name
    long long offset;
    long long length;
};

// For the modes that make a library anew from an existing one's modules and
// new object files (librarian/): the build from names of run_builder,
// without its banner, into a target that the caller has taken (and so
// locked) before it read the old library. argv has the shape of a command
// line (argv[1] the library, argv[2] on the object files); the messages
// call object file i shown_names[i] where that is not null (a module of the
// library, as "all.lib(UART)"), and sources, when not null, say where each
// is read from. `read_until_written`, when not null, is the stream that
// they read (the old library): the build closes it as soon as the new
// library is written, before that takes the old one's place (Windows
// cannot replace an open file), and on every other path. Returns the exit
// status.
int build_library_from(int argc, char** argv, const char* const* shown_names, const ObjectSource* sources,
                       LibraryTarget& target, FILE* read_until_written);

// The same run's first steps alone, for the object files the user gave:
// the limit on their number and the scans, with the build's messages; each
// file's module name comes back in `module_names`, and in `sources` where
// the build is to read it again: the copy of a piped file, which is the
// caller's to close, or null for the file at its name. False after a
// message. The run-wide tables are left as at program start.
bool scan_object_files(int argc, char** argv, std::vector<std::string>& module_names,
                       std::vector<ObjectSource>& sources);
