#include "record_layout.h"

namespace {

struct VariantLayout {
    uint8_t variant;
    int name_length_offset;
};

// P by variant byte. The first timestamp ends at offset 14, the entry field
// ends 2 bytes before P, so no P may lie below 3 + 12 + 4 + 2 = 21.
constexpr VariantLayout variant_table[] = {
    {0x00, 34},
    {0x20, 38},
    {0xA0, 34},
    {0xB0, 30},
    {0xC0, 30},
};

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
    for (const VariantLayout& row : variant_table)
        if (row.variant == variant)
            return row.name_length_offset;
    return std::nullopt;
}

std::optional<int> export_name_offset(uint8_t entry_kind)
{
    for (const EntryKindLayout& row : entry_kind_table)
        if (row.kind == entry_kind)
            return row.name_length_offset;
    return std::nullopt;
}
