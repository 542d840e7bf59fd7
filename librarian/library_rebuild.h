// What --add and --delete share: the new library as a list of parts in its
// order (modules kept from the old library, object files the user gave),
// the kept modules copied out of the old library into a private temporary
// folder, and the build of the new library over them, which replaces the
// old one as every build replaces a library.
#pragma once

#include <functional>
#include <vector>

struct Library;

// One object file of the new library: module `module` of the old library
// when that is 0 or more, else the user's `object_file`.
struct NewLibraryPart {
    long long module;
    const char* object_file;
};

// The modes that write the library cannot write standard input: for "-",
// false after a message that names the mode.
bool library_name_writable(const char* mode, const char* library_name);

// Lists the new library's parts in order, from the old library; false
// after a message that ends the mode.
using PartsChooser = std::function<bool(const Library& library, std::vector<NewLibraryPart>& parts)>;

// Reads and checks the library, lets `choose` list the new library's
// parts, refuses a kept
// module whose body is damaged, copies every kept module into a private
// temporary folder and builds the library from the parts; the folder is
// removed on every path. Returns the exit status.
int rebuild_library(const char* library_name, const PartsChooser& choose);
