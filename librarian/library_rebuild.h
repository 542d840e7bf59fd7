// What --add and --delete share: the new library as a list of parts in its
// order (modules kept from the old library, object files the user gave),
// the kept modules copied out of the old library into a private temporary
// folder, and the build of the new library over them, which replaces the
// old one as every build replaces a library.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct Library;

// One object file of the new library: module `module` of the old library
// when that is 0 or more, else the user's `object_file`.
struct NewLibraryPart {
    long long module;
    const char* object_file;
};

// The object files of the new library in its order, and what the build's
// messages call each: "all.lib(UART)" for a copy of module UART of
// all.lib, the path itself for the user's own.
struct NewLibraryFiles {
    std::vector<std::string> paths;
    std::vector<std::string> shown_names;
};

// The modes that write the library cannot write standard input: for "-",
// false after a message that names the mode.
bool library_name_writable(const char* mode, const char* library_name);

// Refuses (false, after a message) a kept module whose body is damaged,
// then copies every kept module into the private folder, in order.
bool copy_kept_modules(FILE* library_stream, const Library& library, const char* library_name,
                       const std::vector<NewLibraryPart>& parts, NewLibraryFiles& files);

// The build of `library_name` from the files; removes the private folder
// on every path. Returns the exit status.
int build_new_library(const char* library_name, const NewLibraryFiles& files);

// The private folder and its copies, after a refusal that ends the mode.
void discard_kept_modules();
