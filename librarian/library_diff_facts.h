// The differences between two intact libraries as a list of facts, in the
// order both forms of --diff print them: the header's fields, then the
// modules by name, then the symbols by name. Two libraries give no fact
// exactly when their bytes are the same (as far as a 64-bit content hash
// of each module can tell).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library_diff.h"

enum DiffFactKind {
    FACT_HEADER,           // field: a header field that differs
    FACT_MODULE_REMOVED,   // old: a module that NEW lacks
    FACT_MODULE_ADDED,     // new: a module that OLD lacks
    FACT_MODULE_CHANGED,   // old, new: the same name, other bytes
    FACT_MODULE_MOVED,     // old, new: the same bytes, another first page or module number
    FACT_MODULE_STAMP,     // old, new: another stamp in its directory entry
    FACT_SYMBOL_REMOVED,   // old: a symbol entry that NEW lacks
    FACT_SYMBOL_ADDED,     // new: a symbol entry that OLD lacks
    FACT_SYMBOL_MOVED,     // old, new: the same symbol, exported by another module
    FACT_DIRECTORIES,      // nothing above, but the directories' bytes differ
};

// The first word of a fact's line, also its "kind" in JSON.
const char* diff_fact_word(DiffFactKind kind);

struct DiffFact {
    DiffFactKind kind;
    int32_t field;  // FACT_HEADER: index into the header fields
    int32_t old_entry;  // module or symbol entry in OLD, or -1
    int32_t new_entry;  // in NEW, or -1
};

std::vector<DiffFact> library_differences(const DiffSide& old_side, const DiffSide& new_side);

// The header's fields as the diff names and compares them.
struct HeaderFieldValue {
    bool is_number;
    long long number;
    std::string bytes;
};
const char* header_field_name(int32_t field);
HeaderFieldValue header_field_value(const Library& library, int32_t field);
