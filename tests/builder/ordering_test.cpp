/*
 * Fills the module and symbol tables by hand, runs order_modules and then order_symbols, and
 * compares the resulting index arrays with an expected order. Equal names matter most: their
 * places must be those an exchange sort gives, which are not those of a stable sort. Fixed cases
 * show the rule on a few names, random tables are compared with a plain exchange sort kept here as
 * the model, and a last test checks the module number that each symbol receives. The tables hold
 * pointers into the tests' own strings, so those strings must outlive the sorting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "builder_tables.h"
#include "ordering.h"

namespace {

using Names = std::vector<std::string>;
using Order = std::vector<int32_t>;

struct OrderCase {
    const char* what;
    Names names;
    Order expected;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.what; }

class NameOrder : public ::testing::TestWithParam<OrderCase> {
protected:
    void SetUp() override { reset_builder_tables(); }
};

// Modules and symbols go through the same sort: test both with each case.
TEST_P(NameOrder, ModulesAndSymbols)
{
    const OrderCase& c = GetParam();
    const int32_t n = static_cast<int32_t>(c.names.size());
    module_count = n;
    symbol_count = n;
    for (int32_t i = 0; i < n; ++i) {
        module_table[i].name = c.names[i].c_str();
        // Module i owns symbol i alone, so the modules' ranges cover the symbol table without a
        // gap or an overlap.
        module_table[i].first_symbol = i;
        module_table[i].export_count = 1;
        symbol_table[i].name = c.names[i].c_str();
    }
    order_modules();
    order_symbols();
    EXPECT_EQ(Order(module_order, module_order + n), c.expected) << c.what;
    EXPECT_EQ(Order(symbol_order, symbol_order + n), c.expected) << c.what;
}

// For b, b, a the first b is exchanged with a, which puts it behind the second b: 2, 1, 0, where a
// stable sort would give 2, 0, 1. For b, a, b, a the exchanges of 0 with 1 and then of 0 with 3
// give 1, 3, 2, 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameOrder,
    ::testing::Values(OrderCase{"one name", {"only"}, {0}},
                      OrderCase{"equal names are exchanged by the sort's own rule", {"b", "b", "a"}, {2, 1, 0}},
                      OrderCase{"two pairs of equal names", {"b", "a", "b", "a"}, {1, 3, 2, 0}},
                      OrderCase{"bytes as unsigned values, a beginning first", {"ab", "a", "B", "_a"}, {2, 3, 1, 0}},
                      OrderCase{"bytes from 0x80 up sort last", {"a\x80", "a\x7f", "a"}, {2, 1, 0}},
                      OrderCase{"empty name first", {"x", "", "w"}, {1, 2, 0}}));

// The exchange sort over the names themselves, step by step, with the
// library's byte order (std::string compares chars as unsigned values).
Order exchange_sorted(const Names& names)
{
    Order order(names.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
    // Written as i + 1 < size because size() - 1 would wrap around to a huge value for an empty
    // list.
    for (size_t i = 0; i + 1 < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j)
            if (names[size_t(order[i])] > names[size_t(order[j])]) std::swap(order[i], order[j]);
    return order;
}

struct RandomNames {
    // Becomes part of the GoogleTest name, so it must be unique and made of letters, digits and
    // underscores; the text in what is free.
    const char* name;  // of the test case
    const char* what;
    int count;
    const char* alphabet;
    int max_length;
    bool distinct;
};

void PrintTo(const RandomNames& c, std::ostream* os) { *os << c.what; }

class RandomOrder : public ::testing::TestWithParam<RandomNames> {
protected:
    void SetUp() override { reset_builder_tables(); }
};

// Tables of random names, with and without equal ones, come out of both
// orders exactly as the exchange sort puts them.
TEST_P(RandomOrder, IsTheExchangeSortsOrder)
{
    const RandomNames& c = GetParam();
    const std::string alphabet = c.alphabet;
    // A fixed seed gives the same names on every run. The generator's sequence is set by the C++
    // standard, and taking remainders avoids the library's distributions, whose results may differ
    // between systems.
    std::mt19937 random(20261220);
    for (int round = 0; round < 4; ++round) {
        // SetUp runs once for all four rounds, and the tables still point at the previous round's
        // names, which are gone by now.
        reset_builder_tables();
        Names names;
        std::set<std::string> taken;
        while (static_cast<int>(names.size()) < c.count) {
            // Lengths run from 0 to max_length, so the empty name occurs too; with max_length 0
            // every name is empty and the alphabet is not used.
            std::string name(random() % (c.max_length + 1), ' ');
            for (char& byte : name) byte = alphabet[random() % alphabet.size()];
            // A repeated name is drawn again, so a distinct row must allow at least count
            // different names or the loop would not end. Four letters and up to 6 places give
            // 5461, enough for 600.
            if (c.distinct && !taken.insert(name).second) continue;
            names.push_back(name);
        }
        const int32_t symbols = c.count;
        const int32_t modules = std::min(symbols, static_cast<int32_t>(module_table_size));
        module_count = modules;
        symbol_count = symbols;
        // Done after the last push_back, since a growing vector moves its strings and could leave
        // earlier c_str() pointers invalid.
        for (int32_t i = 0; i < symbols; ++i) symbol_table[i].name = names[size_t(i)].c_str();
        for (int32_t m = 0; m < modules; ++m) {
            module_table[m].name = names[size_t(m)].c_str();
            module_table[m].first_symbol = m;
            // The last module takes all symbols that remain: 5 symbols in 3 modules would be
            // shared out as 1, 1 and 3.
            module_table[m].export_count = m + 1 < modules ? 1 : symbols - m;
        }
        order_modules();
        order_symbols();
        // The model sorts just the names the modules received; picking those entries from the
        // order of all names could place equal names differently.
        const Order expected_modules = exchange_sorted(Names(names.begin(), names.begin() + modules));
        EXPECT_EQ(Order(module_order, module_order + modules), expected_modules) << c.what << ", round " << round;
        EXPECT_EQ(Order(symbol_order, symbol_order + symbols), exchange_sorted(names)) << c.what << ", round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RandomOrder,
    ::testing::Values(
        RandomNames{"distinct", "distinct names, a full symbol table", symbol_limit, "aB_z09", 8, true},
        RandomNames{"distinct_high_bytes", "distinct names with bytes from 0x80 up", 600, "a\x7f\x80\xff", 6, true},
        RandomNames{"many_equal", "many equal names", symbol_limit, "ab", 2, false},
        RandomNames{"few_equal", "a few equal names among many", 800, "abcdefghij", 5, false},
        RandomNames{"all_equal", "all names equal", 300, "q", 0, false}),
    [](const ::testing::TestParamInfo<RandomNames>& row) { return std::string(row.param.name); });

TEST(ModuleNumbers, ArePositionsInModuleOrder)
{
    reset_builder_tables();
    // x.obj 'zeta' exports z1; y.obj 'alpha' exports a1 and z1 as well.
    module_count = 2;
    module_table[0].path = "x.obj";
    module_table[0].name = "zeta";
    module_table[0].first_symbol = 0;
    module_table[0].export_count = 1;
    module_table[1].path = "y.obj";
    module_table[1].name = "alpha";
    module_table[1].first_symbol = 1;
    module_table[1].export_count = 2;
    symbol_count = 3;
    symbol_table[0].name = "z1";
    symbol_table[1].name = "a1";
    symbol_table[2].name = "z1";
    order_modules();
    order_symbols();
    EXPECT_EQ(Order(module_order, module_order + 2), (Order{1, 0}));
    // The number is the module's place in module_order, not its row: zeta is row 0 but stands
    // second, so z1 from x.obj gets 1, and both symbols of alpha get 0.
    EXPECT_EQ(symbol_table[0].module_number, 1);
    EXPECT_EQ(symbol_table[1].module_number, 0);
    EXPECT_EQ(symbol_table[2].module_number, 0);
    // The two z1 entries stand next to each other, each with its own module.
    EXPECT_EQ(Order(symbol_order, symbol_order + 3), (Order{1, 0, 2}));
}

}  // namespace
