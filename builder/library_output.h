// Where the library goes, by what stands at its name, and the one way it
// gets there: the writer writes the whole library into a new file beside
// the file it replaces, renamed over it once whole, or, where that cannot
// be, into a temporary file that is then copied to the name. The run that
// writes holds an advisory lock on the library from before it reads the
// old one to after the new one is in place. Prints nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform.h"
#include "replaced_file.h"

enum LibraryTargetKind : int32_t {
    TARGET_REPLACED = 0,   // nothing, or a regular file of one link: a new file renamed over it
    TARGET_REWRITTEN = 1,  // a regular file of several links: its own bytes rewritten, every link kept
    TARGET_STREAM = 2,     // a device, a pipe, /dev/stdout: sent the whole library once written
    TARGET_FOLDER = 3,     // a folder: nothing can be written there
};

struct LibraryTarget {
    LibraryTargetKind kind;
    const char* name;  // as the user gave it
    // What is replaced or written: the name, or where its symbolic links
    // end, resolved once; a link put there later is replaced, not followed.
    std::string path;
    // Written through a link of the system's own to an open descriptor
    // (/dev/stdout): the one name that is followed when it is opened.
    bool through_link;
    FileLock lock;
};

// Looks at what stands at the name, follows its links and takes the lock:
// on the file, or on its folder while no file is there. Once held, the
// name must still lead to what was locked; if another run has put a new
// library there meanwhile, it starts again with that one. A lock that the
// file system does not give is done without.
void take_library_target(LibraryTarget& target, const char* name);
void release_library_target(LibraryTarget& target);

// Whether the scan would take the file at the name (a link followed) for
// an object file, as the first of a run's. Only a regular file is read;
// the run's tables are as they were after it.
bool holds_object_file(const char* name);

// What stands at a library's name, a link followed: the one answer to "is
// this a library?" for every mode that writes one.
enum LibraryNameHolds : int32_t {
    NAME_HOLDS_NO_FILE = 0,     // nothing, a device, a pipe, a folder (as the opening decides), or an empty file
    NAME_HOLDS_LIBRARY = 1,     // a regular file that begins with a library header record, whatever its checksum
    NAME_HOLDS_OTHER_FILE = 2,  // a regular file that begins with any other byte
    NAME_HOLDS_UNREADABLE = 3,  // a regular file that cannot be read
};
LibraryNameHolds what_library_name_holds(const char* name);

struct LibraryOutput {
    LibraryTarget* target;
    ReplacedFile beside;  // TARGET_REPLACED: the new file beside target->path
    FILE* staged;         // otherwise: the temporary file that takes the library first
    FILE* stream;         // what the writer writes to: one of the two
};

enum OutputResult : int32_t {
    OUTPUT_OK = 0,
    OUTPUT_CANNOT_CREATE = 1,              // nothing can be written at the name
    OUTPUT_WRITE_FAILED = 2,               // the library file refused a write
    OUTPUT_TEMPORARY_WRITE_FAILED = 3,     // the temporary file refused a write or a read
};

// Opens what the writer writes to. `temporary` is the run's temporary
// file: the output keeps it where the library goes there first, else it is
// closed. False, with nothing changed, when nothing can be written at the
// target; `temporary` is closed then too.
bool open_library_output(LibraryOutput& output, LibraryTarget& target, FILE* temporary);

// After the writer's failure: removes what was made, the name as it was.
void discard_library_output(LibraryOutput& output);

// The written library of `size` bytes into its place: renamed over the
// name, or copied from the temporary file onto the name with the ending
// signals held (a regular file's whole length allocated first, so that a
// full disk leaves the old library whole). On a failure the output is
// discarded.
OutputResult finish_library_output(LibraryOutput& output, int64_t size);
