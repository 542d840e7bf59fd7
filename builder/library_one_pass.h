// The library written in one pass, front to back: every first page is
// known once the scans are done (the directories' sizes rest on the names
// only, each body's pages on the bytes its scan read), so the header, both
// directories and the bodies go into the library file in their order with
// nothing staged. Prints nothing.
#pragma once

#include <cstdint>
#include <cstdio>

// The library's areas as the scans give them.
struct LibraryPlan {
    int32_t module_directory_size;  // bytes, whole pages
    int32_t symbol_directory_size;  // bytes, whole pages
    int64_t body_pages;
};

enum PlanResult : int32_t {
    PLAN_OK = 0,
    PLAN_TOO_LARGE = 1,          // past the pages that 16-bit page numbers address
    PLAN_ENTRY_FITS_NO_RECORD = 2,  // a directory's first entry fits no record (never from a scan)
};

// Needs the scans and the ordering done; sets every module's
// first_body_page.
PlanResult plan_library(LibraryPlan& plan);

// Pages that the module's body takes in the library.
int64_t planned_body_pages(int32_t module);

// Library size in bytes of a plan.
int64_t planned_library_size(const LibraryPlan& plan);

enum OnePassResult : int32_t {
    ONE_PASS_OK = 0,
    ONE_PASS_OBJECT_CANNOT_OPEN = 1,  // an object file does not open again
    ONE_PASS_OBJECT_CHANGED = 2,      // it is not what its scan read
    ONE_PASS_WRITE_FAILED = 3,        // the library file refused a write
};

struct OnePassOutcome {
    OnePassResult result;
    int32_t module;  // for the object file results, the module_table index
};

// Needs PLAN_OK first. Writes the header page, the module directory, the
// symbol directory and every body in module_order into `library_file`,
// front to back. Names stay valid: the copy buffer is not string_pool.
// After a result other than ONE_PASS_OK the library file holds a part of
// a library, for the caller to discard.
OnePassOutcome write_library_in_one_pass(FILE* library_file, const LibraryPlan& plan);

// Called, when set, after the directories are written and before the
// first body is copied: tests change an object file there.
extern void (*before_bodies_are_copied)();
