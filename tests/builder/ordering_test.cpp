#include <gtest/gtest.h>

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
        module_table[i].first_symbol = i;
        module_table[i].export_count = 1;
        symbol_table[i].name = c.names[i].c_str();
    }
    order_modules();
    order_symbols();
    EXPECT_EQ(Order(module_order, module_order + n), c.expected) << c.what;
    EXPECT_EQ(Order(symbol_order, symbol_order + n), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameOrder,
    ::testing::Values(OrderCase{"one name", {"only"}, {0}},
                      OrderCase{"equal names are exchanged by the sort's own rule", {"b", "b", "a"}, {2, 1, 0}},
                      OrderCase{"two pairs of equal names", {"b", "a", "b", "a"}, {1, 3, 2, 0}},
                      OrderCase{"bytes as unsigned values, a beginning first", {"ab", "a", "B", "_a"}, {2, 3, 1, 0}},
                      OrderCase{"bytes from 0x80 up sort last", {"a\x80", "a\x7f", "a"}, {2, 1, 0}},
                      OrderCase{"empty name first", {"x", "", "w"}, {1, 2, 0}}));

TEST(ModuleNumbers, ArePositionsInModuleOrder)
{
    reset_builder_tables();
    // x.obj 'zeta' exports z1; y.obj 'alpha' exports a1 and z1 as well.
    module_count = 2;
    module_table[0] = {"x.obj", "zeta", 0, 1, 0, 0};
    module_table[1] = {"y.obj", "alpha", 1, 2, 0, 0};
    symbol_count = 3;
    symbol_table[0].name = "z1";
    symbol_table[1].name = "a1";
    symbol_table[2].name = "z1";
    order_modules();
    order_symbols();
    EXPECT_EQ(Order(module_order, module_order + 2), (Order{1, 0}));
    EXPECT_EQ(symbol_table[0].module_number, 1);
    EXPECT_EQ(symbol_table[1].module_number, 0);
    EXPECT_EQ(symbol_table[2].module_number, 0);
    // The two z1 entries stand next to each other, each with its own module.
    EXPECT_EQ(Order(symbol_order, symbol_order + 3), (Order{1, 0, 2}));
}

}  // namespace
