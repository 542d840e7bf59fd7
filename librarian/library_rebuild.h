// What --add and --delete share: the new library as a list of parts in its
// order (modules kept from the old library, object files the user gave),
// and the build of the new library from them, which reads every kept
// module straight from the old library's pages and replaces the library as
// every build does.
#pragma once

#include <functional>
#include <vector>

#include "builder_run.h"

struct Library;

// One object file of the new library: module `module` of the old library
// when that is 0 or more, else the user's `object_file`, read from
// `source` where that is set (the copy of a piped file).
struct NewLibraryPart {
    long long module;
    const char* object_file;
    ObjectSource source;
};

// The modes that write the library cannot write standard input: for "-",
// false after a message that names the mode.
bool library_name_writable(const char* mode, const char* library_name);

// Lists the new library's parts in order, from the old library; false
// after a message that ends the mode.
using PartsChooser = std::function<bool(const Library& library, std::vector<NewLibraryPart>& parts)>;

// Reads and checks the library, lets `choose` list the new library's
// parts, refuses a kept module whose body is damaged, and builds the
// library from the parts while the old one is held open (until the new one
// is written), into `target`, which the caller has taken. Returns the exit
// status.
int rebuild_library(const char* library_name, LibraryTarget& target, const PartsChooser& choose);
