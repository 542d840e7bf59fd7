#include "ordering.h"

#include <cstdint>

#include "builder_tables.h"

int compare_names(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y) {
        ++x;
        ++y;
    }
    return int(*x) - int(*y);
}

namespace {

// The library's order among equal names is the one this exchange sort gives
// (it is not stable); any other sort, a stable one included, would write
// other libraries for the same input.
template <typename NameOf>
void exchange_sort(int32_t* order, int32_t n, NameOf name_of)
{
    for (int32_t i = 0; i + 1 < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if (compare_names(name_of(order[i]), name_of(order[j])) > 0) {
                const int32_t kept = order[i];
                order[i] = order[j];
                order[j] = kept;
            }
}

}  // namespace

void order_modules()
{
    for (int32_t i = 0; i < module_count; ++i)
        module_order[i] = i;
    exchange_sort(module_order, module_count, [](int32_t m) { return module_table[m].name; });
}

void order_symbols()
{
    for (int32_t i = 0; i < symbol_count; ++i)
        symbol_order[i] = i;
    for (int32_t k = 0; k < module_count; ++k) {
        const ModuleEntry& module = module_table[module_order[k]];
        for (int32_t s = 0; s < module.export_count; ++s)
            symbol_table[module.first_symbol + s].module_number = k;
    }
    exchange_sort(symbol_order, symbol_count, [](int32_t s) { return symbol_table[s].name; });
}
