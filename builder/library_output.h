// The library file itself: what stands at its name decides whether a new
// file is written beside it and renamed over it once whole (so that the
// name always holds the old library or the whole new one), or the name is
// written in place. Prints nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum LibraryTarget : int32_t {
    REPLACE_ATOMICALLY = 0,  // nothing at the name, or a regular file with a single link
    WRITE_IN_PLACE = 1,      // anything else: a device, a pipe, a symbolic link, a hard-linked file
};

LibraryTarget choose_library_target(const char* name);

// Whether the scan would take the file at the name (a link followed) for
// an object file. Only a regular file is read. The scan runs on the
// run-wide tables from their start, so this is for after the staging, when
// the header needs no more of them than module_count and symbol_count,
// which it keeps.
bool holds_object_file(const char* name);

struct LibraryFile {
    FILE* stream;
    const char* name;            // as the user gave it
    std::string temporary_path;  // while replacing: the new file beside the name
    bool removable;              // in place: a plain regular file, removed after a failure
};

// Opens the library for writing; in place when the target says so or no
// file can be made beside the name. False when even that fails, or when
// the name is one that the system keeps for a device (Windows' aux or
// nul.lib); nothing has changed then.
bool open_library_file(LibraryFile& library, const char* name, LibraryTarget target);

// After a failed write: closes the stream, then removes the new file beside
// the name and leaves the name as it was, or, in place, removes a plain
// regular file and leaves anything else.
void discard_library_file(LibraryFile& library);

// Closes the stream and, when replacing, puts the new file in the name's
// place. False when either failed; the library is then discarded.
bool finish_library_file(LibraryFile& library);
