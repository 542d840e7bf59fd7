// The writers of the library file's areas. They read the tables that the
// scan and the ordering filled, set every module's first_body_page, print nothing
// and return codes or sizes.
#pragma once

#include <cstdint>
#include <cstdio>

// Results of write_module_bodies.
enum BodiesResult : int32_t {
    BODIES_OK = 0,
    BODIES_CANNOT_OPEN = 1,   // an object file does not open again
    BODIES_CHANGED = 2,       // its length is not what the scan saw
    BODIES_TOO_LARGE = 3,     // the bodies alone pass the page limit
    BODIES_WRITE_FAILED = 4,  // the body file refused a write
};

struct BodiesOutcome {
    BodiesResult result;
    int32_t module;  // on a refusal, the module_table index concerned
    int32_t pages;   // pages written to the body file
};

// A directory writer's result besides a size and 0 (an entry that does not
// fit into an empty record).
constexpr int32_t DIRECTORY_WRITE_FAILED = -1;

// Results of write_library_header and append_file.
enum LibraryResult : int32_t {
    LIBRARY_OK = 0,
    LIBRARY_WRITE_FAILED = 1,   // the library file refused a write
    TEMPORARY_READ_FAILED = 2,  // the temporary file could not be read back
};

// Pages that `byte_count` bytes take: a last page partly filled counts.
int64_t page_count_of(int64_t byte_count);

// A body copy matches the scan when it holds the whole records and at most
// the one stray byte that the scan passes over.
bool matches_scan(int64_t copied, int32_t byte_size);

// Copies every object file, in module_order, onto whole pages of the body
// file and sets its first_body_page.
BodiesOutcome write_module_bodies(FILE* body_file);

// Symbol directory records and fill; returns the size in bytes (whole pages).
// With a null file it only measures: the same steps, nothing written.
int32_t write_symbol_directory(FILE* symbol_directory_file);

// With module_directory_size 0 it only measures: the same steps, nothing
// written. Otherwise it writes, with page numbers that rest on both sizes.
int32_t write_module_directory(int32_t symbol_directory_size, int32_t module_directory_size,
                               FILE* module_directory_file);

// Whether a library of these areas stays within the pages that 16-bit page
// numbers address.
bool fits_page_limit(int32_t module_directory_size, int32_t symbol_directory_size, int32_t body_pages);

// The header page, straight into the library file.
LibraryResult write_library_header(int32_t module_directory_size, FILE* library_file);

// Appends the whole temporary file to the library file, through string_pool.
LibraryResult append_file(FILE* library_file, FILE* temporary_file);
