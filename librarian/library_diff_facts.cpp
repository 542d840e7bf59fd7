#include "library_diff_facts.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

struct HeaderField {
    const char* name;
    int offset;  // in the header record
    int size;    // bytes of a text field; 0 for a number
};

// In record order. The identifier's size is the header's own.
const HeaderField header_fields[] = {
    {"byte-2", header_zero_offset, 1},
    {"timestamp1", header_stamp_offset, library_stamp_size},
    {"timestamp2", header_second_stamp_offset, library_stamp_size},
    {"modules", header_module_count_offset, 0},
    {"symbols", header_symbol_count_offset, 0},
    {"symbol-directory-page", header_symbol_directory_page_offset, 0},
    {"identifier", header_identifier_offset, -1},
};
constexpr int32_t header_field_count = static_cast<int32_t>(sizeof header_fields / sizeof header_fields[0]);

std::string_view module_name(const Library& library, size_t module)
{
    const LibraryModule& entry = library.modules[module];
    return {library.names.data() + entry.name_at, entry.name_length};
}

std::string_view symbol_name(const Library& library, size_t symbol)
{
    const LibrarySymbol& entry = library.symbols[symbol];
    return {library.names.data() + entry.name_at, entry.name_length};
}

bool same_header_field(const Library& a, const Library& b, int32_t field)
{
    const HeaderFieldValue x = header_field_value(a, field);
    const HeaderFieldValue y = header_field_value(b, field);
    return x.number == y.number && x.bytes == y.bytes;
}

void add_module_pair_facts(const DiffSide& old_side, const DiffSide& new_side, int32_t o, int32_t n,
                           std::vector<DiffFact>& facts)
{
    const ModuleContent& a = old_side.contents[static_cast<size_t>(o)];
    const ModuleContent& b = new_side.contents[static_cast<size_t>(n)];
    const LibraryModule& x = old_side.library.modules[static_cast<size_t>(o)];
    const LibraryModule& y = new_side.library.modules[static_cast<size_t>(n)];
    if (a.bytes != b.bytes || a.hash != b.hash || x.page_count != y.page_count)
        facts.push_back({FACT_MODULE_CHANGED, 0, o, n});
    else if (x.first_page != y.first_page || o != n)
        facts.push_back({FACT_MODULE_MOVED, 0, o, n});
    if (memcmp(a.stamp, b.stamp, sizeof a.stamp) != 0)
        facts.push_back({FACT_MODULE_STAMP, 0, o, n});
}

// Both directories are in name order (an intact library's are), so one
// walk over both pairs the modules: the k-th of a name in OLD with the
// k-th of that name in NEW.
void add_module_facts(const DiffSide& old_side, const DiffSide& new_side, std::vector<DiffFact>& facts)
{
    const Library& a = old_side.library;
    const Library& b = new_side.library;
    size_t i = 0;
    size_t j = 0;
    while (i < a.modules.size() || j < b.modules.size()) {
        const int order = i == a.modules.size()   ? 1
                          : j == b.modules.size() ? -1
                                                  : module_name(a, i).compare(module_name(b, j));
        if (order < 0)
            facts.push_back({FACT_MODULE_REMOVED, 0, static_cast<int32_t>(i++), -1});
        else if (order > 0)
            facts.push_back({FACT_MODULE_ADDED, 0, -1, static_cast<int32_t>(j++)});
        else
            add_module_pair_facts(old_side, new_side, static_cast<int32_t>(i++), static_cast<int32_t>(j++), facts);
    }
}

// One entry of a symbol: the module that exports it, by name.
struct Exporter {
    std::string_view module;
    int32_t symbol;
};

// The entries of the symbol named as entry `at` and those right after it,
// by module name; `at` moves past them.
std::vector<Exporter> exporters_from(const Library& library, size_t& at)
{
    std::vector<Exporter> group;
    const std::string_view name = symbol_name(library, at);
    for (; at < library.symbols.size() && symbol_name(library, at) == name; ++at)
        group.push_back({module_name(library, library.symbols[at].module_number), static_cast<int32_t>(at)});
    std::stable_sort(group.begin(), group.end(),
                     [](const Exporter& x, const Exporter& y) { return x.module < y.module; });
    return group;
}

// One symbol's entries in both: those of the same module on both sides
// are the same; each other one in OLD paired with one in NEW (in module
// order) is moved, the rest removed or added.
void add_symbol_group_facts(const std::vector<Exporter>& a, const std::vector<Exporter>& b,
                            std::vector<DiffFact>& facts)
{
    std::vector<int32_t> removed;
    std::vector<int32_t> added;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        const int order = i == a.size() ? 1 : j == b.size() ? -1 : a[i].module.compare(b[j].module);
        if (order < 0)
            removed.push_back(a[i++].symbol);
        else if (order > 0)
            added.push_back(b[j++].symbol);
        else
            ++i, ++j;
    }
    const size_t paired = std::min(removed.size(), added.size());
    for (size_t k = 0; k < paired; ++k)
        facts.push_back({FACT_SYMBOL_MOVED, 0, removed[k], added[k]});
    for (size_t k = paired; k < removed.size(); ++k)
        facts.push_back({FACT_SYMBOL_REMOVED, 0, removed[k], -1});
    for (size_t k = paired; k < added.size(); ++k)
        facts.push_back({FACT_SYMBOL_ADDED, 0, -1, added[k]});
}

void add_symbol_facts(const Library& a, const Library& b, std::vector<DiffFact>& facts)
{
    size_t i = 0;
    size_t j = 0;
    const std::vector<Exporter> none;
    while (i < a.symbols.size() || j < b.symbols.size()) {
        const int order = i == a.symbols.size()   ? 1
                          : j == b.symbols.size() ? -1
                                                  : symbol_name(a, i).compare(symbol_name(b, j));
        const std::vector<Exporter> from_a = order <= 0 ? exporters_from(a, i) : none;
        const std::vector<Exporter> from_b = order >= 0 ? exporters_from(b, j) : none;
        add_symbol_group_facts(from_a, from_b, facts);
    }
}

}  // namespace

const char* diff_fact_word(DiffFactKind kind)
{
    switch (kind) {
    case FACT_HEADER: return "header";
    case FACT_MODULE_REMOVED: return "module-removed";
    case FACT_MODULE_ADDED: return "module-added";
    case FACT_MODULE_CHANGED: return "module-changed";
    case FACT_MODULE_MOVED: return "module-moved";
    case FACT_MODULE_STAMP: return "module-stamp";
    case FACT_SYMBOL_REMOVED: return "symbol-removed";
    case FACT_SYMBOL_ADDED: return "symbol-added";
    case FACT_SYMBOL_MOVED: return "symbol-moved";
    case FACT_DIRECTORIES: return "directories";
    }
    return "?";
}

const char* header_field_name(int32_t field) { return header_fields[field].name; }

HeaderFieldValue header_field_value(const Library& library, int32_t field)
{
    const HeaderField& f = header_fields[field];
    const LibraryHeader& header = library.header;
    if (f.size == 0)
        return {true, (header.bytes[f.offset] << 8) | header.bytes[f.offset + 1], {}};
    const int size = f.size < 0 ? header.identifier_length : f.size;
    return {false, 0, std::string(reinterpret_cast<const char*>(header.bytes + f.offset), static_cast<size_t>(size))};
}

std::vector<DiffFact> library_differences(const DiffSide& old_side, const DiffSide& new_side)
{
    std::vector<DiffFact> facts;
    for (int32_t field = 0; field < header_field_count; ++field)
        if (!same_header_field(old_side.library, new_side.library, field))
            facts.push_back({FACT_HEADER, field, -1, -1});
    add_module_facts(old_side, new_side, facts);
    add_symbol_facts(old_side.library, new_side.library, facts);
    // What the entries do not show: how they are laid out in records, and
    // the order of the entries of one symbol.
    if (facts.empty() && old_side.directories_hash != new_side.directories_hash)
        facts.push_back({FACT_DIRECTORIES, 0, -1, -1});
    return facts;
}
