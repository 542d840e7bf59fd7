// The library file itself: what stands at its name decides whether a new
// file is written beside it and renamed over it once whole (so that the
// name always holds the old library or the whole new one), or the name is
// written in place. Prints nothing.
#pragma once

#include "replaced_file.h"

// REPLACE_ATOMICALLY for nothing at the name or a regular file with a
// single link; WRITE_IN_PLACE for anything else: a device, a pipe, a
// symbolic link, a hard-linked file.
using LibraryTarget = WritePlace;
LibraryTarget choose_library_target(const char* name);

// Whether the scan would take the file at the name (a link followed) for
// an object file. Only a regular file is read. The scan runs on the
// run-wide tables from their start, so this is for after the staging or
// the bodies' copy, when the header needs no more of them than
// module_count and symbol_count, which it keeps.
bool holds_object_file(const char* name);

// What the first byte of the file at the name is: not_a_regular_file
// (nothing, a device, a pipe, a folder), unreadable_file, EOF for an empty
// file, or the byte. A link is followed.
constexpr int not_a_regular_file = -2;
constexpr int unreadable_file = -3;
int first_byte_of_file(const char* name);

// Whether what stands at the name may be replaced by a library: anything
// but a regular file (nothing, a device, a pipe, a folder, as the opening
// decides), or a regular file (a link followed) that is empty or begins
// with a library header record, whatever its checksum, so that a damaged
// library can be rebuilt. False for a file that cannot be read.
bool may_hold_a_library(const char* name);

using LibraryFile = ReplacedFile;

// Opens the library for writing through open_replaced_file, with the
// library's large buffer. False when the name may not be replaced, when it
// is one that the system keeps for a device (Windows' aux or nul.lib), or
// when even writing in place fails; nothing has changed then.
bool open_library_file(LibraryFile& library, const char* name, LibraryTarget target);

// The same for the build in one pass, replacing only: false, with nothing
// changed, where open_library_file would write in place or fail.
bool open_library_file_beside(LibraryFile& library, const char* name);

// The shared routine's discard and finish, under the names the run uses.
inline void discard_library_file(LibraryFile& library)
{
    discard_replaced_file(library);
}
inline bool finish_library_file(LibraryFile& library)
{
    return finish_replaced_file(library);
}
