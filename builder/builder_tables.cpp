/*
 * Keeps the run's state in global arrays and counters, so the whole of it can be copied or zeroed
 * in one go. Names are appended to the pool and not moved, so pointers to them hold while more are
 * added. Setting aside must be paired with taking back, since there is a single spare copy. Both
 * taking back and resetting close owned streams before the entries go.
 */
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

// The extra one is the closing zero byte: with pool_fill at 32760 a length of 7 just fits, and 8
// does not.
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

void close_module_copies()
{
    // Goes through the whole table, not the first module_count entries, so an owned stream in an
    // uncounted entry is closed too.
    for (ModuleEntry& module : module_table) {
        if (module.owns_source && module.source != nullptr)
            fclose(module.source);  // read back whole by then: nothing is lost if the close fails
        if (module.owns_source)
            module.source = nullptr;
        module.owns_source = false;
    }
}

namespace {

struct SetAside {
    ModuleEntry modules[module_table_size];
    SymbolEntry symbols[symbol_table_size];
    char pool[string_pool_size];
    int32_t module_order[module_table_size];
    int32_t symbol_order[symbol_table_size];
    int32_t module_count, symbol_count, pool_fill;
};
SetAside set_aside;

void clear_tables()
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

}  // namespace

void set_builder_tables_aside()
{
    memcpy(set_aside.modules, module_table, sizeof module_table);
    memcpy(set_aside.symbols, symbol_table, sizeof symbol_table);
    memcpy(set_aside.pool, string_pool, sizeof string_pool);
    memcpy(set_aside.module_order, module_order, sizeof module_order);
    memcpy(set_aside.symbol_order, symbol_order, sizeof symbol_order);
    set_aside.module_count = module_count;
    set_aside.symbol_count = symbol_count;
    set_aside.pool_fill = pool_fill;
    // The streams stay with the set-aside tables.
    clear_tables();
}

void take_builder_tables_back()
{
    // Must come before the copying, which overwrites the last pointers to the streams opened in
    // between.
    close_module_copies();
    memcpy(module_table, set_aside.modules, sizeof module_table);
    memcpy(symbol_table, set_aside.symbols, sizeof symbol_table);
    // The pool returns to the same address, so the name pointers in the restored entries are valid
    // again.
    memcpy(string_pool, set_aside.pool, sizeof string_pool);
    memcpy(module_order, set_aside.module_order, sizeof module_order);
    memcpy(symbol_order, set_aside.symbol_order, sizeof symbol_order);
    module_count = set_aside.module_count;
    symbol_count = set_aside.symbol_count;
    pool_fill = set_aside.pool_fill;
}

void reset_builder_tables()
{
    close_module_copies();
    clear_tables();
}
