// The writers of the library file's areas. They read the tables that the
// scan and the ordering filled, set every module's first_page, print nothing
// and return codes or sizes.
#pragma once

#include <cstdint>
#include <cstdio>

// Results of write_module_bodies.
constexpr int32_t BODIES_OK = 0;
constexpr int32_t BODIES_CANNOT_OPEN = 1;    // an object file does not open again
constexpr int32_t BODIES_CHANGED = 2;        // its length is not what the scan saw
constexpr int32_t BODIES_TOO_LARGE = 3;      // the bodies alone pass the page limit
constexpr int32_t BODIES_WRITE_FAILED = 4;   // the body file refused a write

// A directory writer's result besides a size and 0 (an entry that does not
// fit into an empty record).
constexpr int32_t DIRECTORY_WRITE_FAILED = -1;

// Results of write_library_header and append_file.
constexpr int32_t LIBRARY_OK = 0;
constexpr int32_t LIBRARY_WRITE_FAILED = 1;       // the library file refused a write or seek
constexpr int32_t TEMPORARY_READ_FAILED = 2;      // the temporary file could not be read back

// Copies every object file, in module_order, onto whole pages of the body
// file and sets its first_page. On a refusal, *failed_module is the
// module_table index concerned; *body_pages is the number of pages written.
int32_t write_module_bodies(FILE* body_file, int32_t* failed_module, int32_t* body_pages);

// Symbol directory records and fill; returns the size in bytes (whole pages).
int32_t write_symbol_directory(FILE* symbol_directory_file);

// With module_directory_size 0 it only measures: the same steps, nothing
// written. Otherwise it writes, with page numbers that rest on both sizes.
int32_t write_module_directory(int32_t symbol_directory_size, int32_t module_directory_size,
                               FILE* module_directory_file);

// The header page, straight into the library file.
int32_t write_library_header(int32_t module_directory_size, FILE* library_file);

// Appends the whole temporary file to the library file, through string_pool.
int32_t append_file(FILE* library_file, FILE* temporary_file);
