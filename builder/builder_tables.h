// The library builder's run-wide tables: one module entry per object file,
// one symbol entry per export, and one pool holding every name of the run.
// Fixed size, zero at program start, never allocated.
#pragma once

#include <cstdint>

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
    int32_t first_body_page;  // page number among the module bodies; set by the body writers
    bool stray_byte_page;  // a byte after records that end on a page's end: its body takes one page more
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

// Back to the state at program start. The run never needs it (one run per
// process); tests and fuzz targets do.
void reset_builder_tables();
