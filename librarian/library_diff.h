// orvex --diff OLD NEW: what differs between two libraries, one fact per
// line (or one JSON document), with the exit status of cmp and diff: 0 the
// same, 1 different, 2 when a library cannot be compared.
//
// Each library is read once, front to back: its directories, then every
// module body in one walk that checks it as --check does and takes its
// object file's length and content hash. Only the directories and one
// length, hash and stamp per module are kept, never a body.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "library_layout.h"
#include "library_reader.h"

enum DiffSideState {
    SIDE_INTACT,       // read, and --check would find nothing
    SIDE_CANNOT_OPEN,  // reason: the system's
    SIDE_DAMAGED,      // --check's problems (an object file, a text file too)
};

// What the diff compares of one module besides its directory entry.
struct ModuleContent {
    long long bytes;  // its object file's length
    uint64_t hash;    // content_hash_value of those bytes
    uint8_t stamp[library_stamp_size];  // of its directory entry
};

struct DiffSide {
    std::string name;  // as the user gave it
    DiffSideState state = SIDE_CANNOT_OPEN;
    std::string reason;  // for SIDE_CANNOT_OPEN, or "" when none is known
    Library library;
    std::vector<ModuleContent> contents;  // by module
    uint64_t directories_hash = 0;        // of both directories' pages
};

// Reads the library on `stream` for the diff and sets every member but
// `name` and `reason`. What keeps it from being compared goes to `err`:
// --check's report of it, and the hint of a file that is no library.
void read_diff_side(FILE* stream, DiffSide& side, FILE* err);

enum DiffForm {
    DIFF_TEXT,
    DIFF_JSON,
};

// Prints what differs between two sides on `out`: in text nothing when they
// are the same or either is not intact; in JSON the document always.
// Returns 0 the same, 1 different, 2 when either side is not intact.
int print_library_diff(const DiffSide& old_side, const DiffSide& new_side, DiffForm form, FILE* out);

// The mode: reads OLD, then NEW (each may be standard input, a pipe or a
// named pipe, read once), then prints.
int run_library_diff(const char* old_name, const char* new_name, DiffForm form);
