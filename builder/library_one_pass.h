// The library written in one pass, front to back, straight from the object
// files: every first page is known once the scans are done (the directories'
// sizes rest on the names only, each body's pages on its byte_size and
// stray byte), so the header, both directories and the bodies go into the
// library file in their order with nothing staged. Prints nothing.
#pragma once

#include <cstdint>
#include <cstdio>

// The library's areas as the scans give them.
struct LibraryPlan {
    int32_t module_directory_size;  // bytes, whole pages
    int32_t symbol_directory_size;  // bytes, whole pages
    int64_t body_pages;
};

// Needs the scans and the ordering done; sets every module's
// first_body_page. False, with nothing written anywhere, when the library
// would pass the pages that 16-bit page numbers address or a directory's
// first entry would fit no record: the staged build tells those apart.
bool plan_library(LibraryPlan& plan);

// Pages that the module's body takes in the library.
int64_t planned_body_pages(int32_t module);

enum OnePassResult : int32_t {
    ONE_PASS_OK = 0,
    ONE_PASS_OBJECT_DIFFERS = 1,  // an object file does not open again or is not what the scan read
    ONE_PASS_WRITE_FAILED = 2,    // the library file refused a write
};

// Needs plan_library first. Writes the header page, the module directory,
// the symbol directory and every body in module_order into `library_file`,
// which is written front to back only. Names stay valid: the copy buffer
// is not string_pool. After a result other than ONE_PASS_OK the library
// file holds a part of a library, for the caller to discard.
OnePassResult write_library_in_one_pass(FILE* library_file, const LibraryPlan& plan);
