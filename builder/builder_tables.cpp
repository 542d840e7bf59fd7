#include "builder_tables.h"

#include <cstring>

ModuleEntry module_table[module_table_size];
SymbolEntry symbol_table[symbol_table_size];
char string_pool[string_pool_size];
int32_t module_order[module_table_size];
int32_t symbol_order[symbol_table_size];
int32_t module_count;
int32_t symbol_count;
int32_t pool_fill;

bool pool_fits(int length) { return pool_fill + length + 1 <= string_pool_size; }

char* append_to_pool(const void* bytes, int length)
{
    if (!pool_fits(length))
        return nullptr;
    char* stored = string_pool + pool_fill;
    memcpy(stored, bytes, static_cast<size_t>(length));
    stored[length] = '\0';
    pool_fill += length + 1;
    return stored;
}

void reset_builder_tables()
{
    memset(module_table, 0, sizeof module_table);
    memset(symbol_table, 0, sizeof symbol_table);
    memset(string_pool, 0, sizeof string_pool);
    memset(module_order, 0, sizeof module_order);
    memset(symbol_order, 0, sizeof symbol_order);
    module_count = 0;
    symbol_count = 0;
    pool_fill = 0;
}
