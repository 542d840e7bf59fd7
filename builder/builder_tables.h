// The library builder's run-wide tables: one module entry per object file,
// one symbol entry per export, and one pool holding every name of the run.
// Fixed size, zero at program start, never allocated.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int module_table_size = 256;    // also the limit on object files
constexpr int symbol_table_size = 2000;
constexpr int symbol_limit = 1999;        // the scan fills one entry fewer than the table holds
constexpr int string_pool_size = 32768;

struct ModuleEntry {
    const char* path;      // the object file's name as the caller gave it; not copied
    const char* name;      // module name in string_pool; null until a module header record
    int32_t first_symbol;  // symbol_count when this file's scan began
    int32_t export_count;
    int32_t byte_size;     // bytes up to the end of the last whole record
    int32_t first_body_page;  // page number among the module bodies; set by the plan
    // What the body is copied from: the object file at `path` again when
    // `source` is null; else the bytes at `source_offset` of a stream held
    // open for the run (the library that --add or --delete changes, or the
    // copy of an object file that came through a pipe).
    FILE* source;
    int64_t source_offset;
    bool owns_source;  // a copy that the scan made, closed by close_module_copies
    // Every byte that the scan read, a stray byte after the last record
    // too, and their hash: the copy must find the same.
    int64_t content_length;
    uint64_t content_hash;
};

struct SymbolEntry {
    const char* name;       // in string_pool
    int32_t module_number;  // position of its module in module_order
};

extern ModuleEntry module_table[module_table_size];
extern SymbolEntry symbol_table[symbol_table_size];
extern char string_pool[string_pool_size];
extern int32_t module_order[module_table_size];
extern int32_t symbol_order[symbol_table_size];
extern int32_t module_count;
extern int32_t symbol_count;
extern int32_t pool_fill;

// Whether `length` bytes and a zero byte fit into string_pool at pool_fill.
bool pool_fits(int length);

// Copies `length` bytes and a zero byte to string_pool at pool_fill, moves
// pool_fill past them and returns the copy; null, and nothing changed, when
// they would pass the pool's end. Every name of the run is stored here.
char* append_to_pool(const void* bytes, int length);

// Closes the copies of piped object files that the scans made; the
// streams of another owner (a library being changed) are left to it.
void close_module_copies();

// Keeps every table and counter aside and gives them back, for a question
// that runs a scan of its own in between (one at a time).
void set_builder_tables_aside();
void take_builder_tables_back();

// Back to the state at program start. The run never needs it (one run per
// process); tests and fuzz targets do.
void reset_builder_tables();
