/*
 * Answers layout questions by searching two constant tables, one by module header variant and one
 * by export entry kind. Both variant queries share one row lookup, so the offset and the builder's
 * verdict always come from the same row. A byte without a row gives no value or false, and the
 * fallback is left to the caller.
 */
#include "record_layout.h"

namespace {

struct VariantLayout {
    uint8_t variant;
    int name_length_offset;
    bool builder_accepts;  // the inspector decodes 0x00, the builder refuses it
};

// P by variant byte.
constexpr VariantLayout variant_table[] = {
    {0x00, 34, false},
    {0x20, 38, true},
    {0xA0, 34, true},
    {0xB0, 30, true},
    {0xC0, 30, true},
};

constexpr int lowest_name_offset_of_table()
{
    int lowest = variant_table[0].name_length_offset;
    for (const VariantLayout& row : variant_table)
        if (row.name_length_offset < lowest)
            lowest = row.name_length_offset;
    return lowest;
}
// The lowest offset in the table is 30 and the limit is 21; a new row below 21 stops the build.
static_assert(lowest_name_offset_of_table() >= module_lowest_name_offset,
              "every variant's entry field lies after the first timestamp");

const VariantLayout* variant_layout(uint8_t variant)
{
    for (const VariantLayout& row : variant_table)
        if (row.variant == variant)
            return &row;
    return nullptr;
}

struct EntryKindLayout {
    uint8_t kind;
    int name_length_offset;
};

constexpr EntryKindLayout entry_kind_table[] = {
    {0x00, 7},
    {0x20, 7},
    {0x40, 8},
};

}  // namespace

std::optional<int> module_name_offset(uint8_t variant)
{
    const VariantLayout* layout = variant_layout(variant);
    if (layout == nullptr)
        return std::nullopt;
    return layout->name_length_offset;
}

bool builder_accepts_variant(uint8_t variant)
{
    const VariantLayout* layout = variant_layout(variant);
    // 0x00 has a row and is refused by its flag; 0x01 has none, so the null test must come first.
    return layout != nullptr && layout->builder_accepts;
}

std::optional<int> export_name_offset(uint8_t entry_kind)
{
    for (const EntryKindLayout& row : entry_kind_table)
        if (row.kind == entry_kind)
            return row.name_length_offset;
    return std::nullopt;
}
