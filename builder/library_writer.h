// The writers of the library file's header and directories, and the copy
// of a library written whole into a temporary file. They read the tables
// that the scan, the ordering and the plan filled, print nothing and
// return codes or sizes.
#pragma once

#include <cstdint>
#include <cstdio>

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

// Appends the whole temporary file, from its start, to the library file,
// through string_pool: no name is read from the pool after it.
LibraryResult append_file(FILE* library_file, FILE* temporary_file);
