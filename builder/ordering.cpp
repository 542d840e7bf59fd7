#include "ordering.h"

#include <algorithm>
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
//
// With 1999 symbols it makes two million comparisons, so it compares ranks
// instead of names: the rank of a name is the place in name order of the
// first name equal to it, found once by a quick sort. Ranks compare exactly as the names do,
// equal names having equal ranks, so every exchange is the same.
static_assert(module_table_size <= symbol_table_size, "one rank table serves both orders");

template <typename NameOf>
void exchange_sort(int32_t* order, int32_t n, NameOf name_of)
{
    static int32_t by_name[symbol_table_size];
    static int32_t rank[symbol_table_size];
    for (int32_t i = 0; i < n; ++i)
        by_name[i] = order[i];
    std::sort(by_name, by_name + n,
              [&](int32_t a, int32_t b) { return compare_names(name_of(a), name_of(b)) < 0; });
    bool names_repeat = false;
    for (int32_t i = 0; i < n; ++i) {
        const bool repeated = i > 0 && compare_names(name_of(by_name[i - 1]), name_of(by_name[i])) == 0;
        rank[by_name[i]] = repeated ? rank[by_name[i - 1]] : i;
        names_repeat = names_repeat || repeated;
    }
    // Without equal names there is one name order, which the exchange
    // would only find again.
    if (!names_repeat) {
        for (int32_t i = 0; i < n; ++i)
            order[i] = by_name[i];
        return;
    }

    for (int32_t i = 0; i + 1 < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if (rank[order[i]] > rank[order[j]]) {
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
