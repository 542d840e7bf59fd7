// --diff's two forms over one list of facts, and the mode's run.
#include "library_diff.h"

#include <cerrno>
#include <cstring>

#include "json_output.h"
#include "library_diff_facts.h"
#include "library_hints.h"
#include "library_input.h"
#include "platform.h"
#include "report_output.h"

namespace {

// Module name for the text form, put through shown_name; the JSON form hands the raw name to its
// writer instead.
std::string shown_module(const Library& library, int32_t module)
{
    return shown_name(library_module_name(library, static_cast<size_t>(module)));
}

// Goes from the symbol entry to its module number and on to that module's name, so the symbol must
// be an index into this same library. The name comes back raw, and callers put it through
// shown_name.
std::string exporter_name(const Library& library, int32_t symbol)
{
    return library_module_name(library, library.symbols[static_cast<size_t>(symbol)].module_number);
}

// A number becomes decimal digits and any other value goes through shown_name, so both kinds fit
// one %s column.
std::string shown_header_value(const Library& library, int32_t field)
{
    const HeaderFieldValue value = header_field_value(library, field);
    return value.is_number ? std::to_string(value.number) : shown_name(value.bytes);
}

// Writes one tab-separated line: the fact's word, then columns that depend on its kind. old_entry
// indexes only the old side's vectors and new_entry only the new side's; mixing them would name
// the wrong module or symbol, or run past the end.
void print_fact_line(const DiffSide& old_side, const DiffSide& new_side, const DiffFact& fact, FILE* out)
{
    const Library& a = old_side.library;
    const Library& b = new_side.library;
    const int32_t o = fact.old_entry;
    const int32_t n = fact.new_entry;
    fputs(diff_fact_word(fact.kind), out);
    switch (fact.kind) {
    case FACT_HEADER:
        fprintf(out, "\t%s\t%s\t%s", header_field_name(fact.field), shown_header_value(a, fact.field).c_str(),
                shown_header_value(b, fact.field).c_str());
        break;
    case FACT_MODULE_REMOVED:
    case FACT_MODULE_ADDED: {
        // Both kinds share one layout, so side and entry number are picked by the same test: a
        // removed module is looked up in the old library, an added one in the new.
        const DiffSide& side = fact.kind == FACT_MODULE_REMOVED ? old_side : new_side;
        const int32_t k = fact.kind == FACT_MODULE_REMOVED ? o : n;
        const LibraryModule& module = side.library.modules[static_cast<size_t>(k)];
        fprintf(out, "\t%d\t%d\t%d\t%lld\t%s", k, module.first_page, module.page_count,
                side.contents[static_cast<size_t>(k)].bytes, shown_module(side.library, k).c_str());
        break;
    }
    case FACT_MODULE_CHANGED:
        // Columns are old bytes, old pages, new bytes, new pages, then the name, taken from the
        // old side.
        fprintf(out, "\t%lld\t%d\t%lld\t%d\t%s", old_side.contents[static_cast<size_t>(o)].bytes,
                a.modules[static_cast<size_t>(o)].page_count, new_side.contents[static_cast<size_t>(n)].bytes,
                b.modules[static_cast<size_t>(n)].page_count, shown_module(a, o).c_str());
        break;
    case FACT_MODULE_MOVED:
        // A module going from number 2 at page 5 to number 0 at page 3 prints 2, 5, 0, 3 and its
        // name.
        fprintf(out, "\t%d\t%d\t%d\t%d\t%s", o, a.modules[static_cast<size_t>(o)].first_page, n,
                b.modules[static_cast<size_t>(n)].first_page, shown_module(a, o).c_str());
        break;
    case FACT_MODULE_STAMP: {
        // The strings below are built with an explicit length, because a stamp is a fixed run of
        // bytes and a zero byte in it would otherwise end the text early.
        const uint8_t* x = old_side.contents[static_cast<size_t>(o)].stamp;
        const uint8_t* y = new_side.contents[static_cast<size_t>(n)].stamp;
        fprintf(out, "\t%s\t%s\t%s",
                shown_name(std::string(reinterpret_cast<const char*>(x), library_stamp_size)).c_str(),
                shown_name(std::string(reinterpret_cast<const char*>(y), library_stamp_size)).c_str(),
                shown_module(a, o).c_str());
        break;
    }
    case FACT_SYMBOL_REMOVED:
        fprintf(out, "\t%s\t%s", shown_name(library_symbol_name(a, static_cast<size_t>(o))).c_str(),
                shown_name(exporter_name(a, o)).c_str());
        break;
    case FACT_SYMBOL_ADDED:
        fprintf(out, "\t%s\t%s", shown_name(library_symbol_name(b, static_cast<size_t>(n))).c_str(),
                shown_name(exporter_name(b, n)).c_str());
        break;
    case FACT_SYMBOL_MOVED:
        fprintf(out, "\t%s\t%s\t%s", shown_name(library_symbol_name(a, static_cast<size_t>(o))).c_str(),
                shown_name(exporter_name(a, o)).c_str(), shown_name(exporter_name(b, n)).c_str());
        break;
    // Has no columns: the line is the fact's word alone.
    case FACT_DIRECTORIES: break;
    }
    fputc('\n', out);
}

const char* state_word(DiffSideState state)
{
    switch (state) {
    case SIDE_INTACT: return "intact";
    case SIDE_CANNOT_OPEN: return "cannot-open";
    case SIDE_DAMAGED: return "damaged";
    }
    // Reached only by a value outside the enumeration; with no default label, a compiler can warn
    // when a new state is not handled above.
    return "?";
}

void json_side(JsonWriter& json, const char* key, const DiffSide& side)
{
    json_key(json, key);
    json_begin_object(json);
    json_member_text(json, "name", side.name);
    json_member_text(json, "state", state_word(side.state));
    // Members depend on the state: counts for an intact side, the problem count and perhaps a hint
    // for a damaged one, the reason for one that did not open.
    if (side.state == SIDE_INTACT) {
        json_member_number(json, "modules", static_cast<long long>(side.library.modules.size()));
        json_member_number(json, "symbols", static_cast<long long>(side.library.symbols.size()));
        json_member_number(json, "pages", side.library.file_size / page_size);
    } else if (side.state == SIDE_DAMAGED) {
        json_member_number(json, "problems", side.library.problem_count);
        const std::string hint = not_a_library_hint(side.library, side.name.c_str());
        if (!hint.empty())
            json_member_text(json, "hint", hint);
    } else if (side.state == SIDE_CANNOT_OPEN) {
        json_member_text(json, "reason", side.reason);
    }
    json_end_object(json);
}

void json_header_value(JsonWriter& json, const char* key, const Library& library, int32_t field)
{
    // Keeps the value's kind, unlike the text form: a number stays a JSON number.
    const HeaderFieldValue value = header_field_value(library, field);
    json_key(json, key);
    if (value.is_number)
        json_number(json, value.number);
    else
        json_text(json, value.bytes);
}

// A module as one side holds it.
void json_module(JsonWriter& json, const char* key, const DiffSide& side, int32_t module)
{
    // contents runs parallel to library.modules, so one index serves both.
    const LibraryModule& entry = side.library.modules[static_cast<size_t>(module)];
    const ModuleContent& content = side.contents[static_cast<size_t>(module)];
    json_key(json, key);
    json_begin_object(json);
    json_member_number(json, "number", module);
    json_member_number(json, "first_page", entry.first_page);
    json_member_number(json, "pages", entry.page_count);
    json_member_number(json, "bytes", content.bytes);
    json_key(json, "stamp");
    json_bytes(json, content.stamp, library_stamp_size);
    json_end_object(json);
}

// A symbol entry as one side holds it: the module that exports it.
void json_symbol(JsonWriter& json, const char* key, const Library& library, int32_t symbol)
{
    const int32_t module = library.symbols[static_cast<size_t>(symbol)].module_number;
    json_key(json, key);
    json_begin_object(json);
    json_member_text(json, "module", library_module_name(library, static_cast<size_t>(module)));
    json_member_number(json, "module_number", module);
    json_end_object(json);
}

void json_fact(JsonWriter& json, const DiffSide& old_side, const DiffSide& new_side, const DiffFact& fact)
{
    const Library& a = old_side.library;
    const Library& b = new_side.library;
    json_begin_object(json);
    json_member_text(json, "kind", diff_fact_word(fact.kind));
    switch (fact.kind) {
    case FACT_HEADER:
        json_member_text(json, "field", header_field_name(fact.field));
        json_header_value(json, "old", a, fact.field);
        json_header_value(json, "new", b, fact.field);
        break;
    case FACT_MODULE_REMOVED:
    case FACT_MODULE_ADDED:
    case FACT_MODULE_CHANGED:
    case FACT_MODULE_MOVED:
    case FACT_MODULE_STAMP:
        // A negative entry means the fact has none on that side. The name comes from the old side
        // if it has an entry, else from the new; "old" and "new" are then written only for the
        // sides that have one.
        json_member_text(json, "name",
                         fact.old_entry >= 0 ? library_module_name(a, static_cast<size_t>(fact.old_entry))
                                             : library_module_name(b, static_cast<size_t>(fact.new_entry)));
        if (fact.old_entry >= 0)
            json_module(json, "old", old_side, fact.old_entry);
        if (fact.new_entry >= 0)
            json_module(json, "new", new_side, fact.new_entry);
        break;
    case FACT_SYMBOL_REMOVED:
    case FACT_SYMBOL_ADDED:
    case FACT_SYMBOL_MOVED:
        json_member_text(json, "name",
                         fact.old_entry >= 0 ? library_symbol_name(a, static_cast<size_t>(fact.old_entry))
                                             : library_symbol_name(b, static_cast<size_t>(fact.new_entry)));
        if (fact.old_entry >= 0)
            json_symbol(json, "old", a, fact.old_entry);
        if (fact.new_entry >= 0)
            json_symbol(json, "new", b, fact.new_entry);
        break;
    case FACT_DIRECTORIES: break;
    }
    json_end_object(json);
}

const char* verdict_word(int status)
{
    return status == 0 ? "same" : status == 1 ? "different" : "trouble";
}

void print_json(const DiffSide& old_side, const DiffSide& new_side, const std::vector<DiffFact>& facts, int status,
                FILE* out)
{
    JsonWriter json = json_writer(out);
    json_begin_document(json, "orvex", "diff");
    json_side(json, "old", old_side);
    json_side(json, "new", new_side);
    json_member_text(json, "verdict", verdict_word(status));
    json_key(json, "differences");
    json_begin_array(json);
    // When a side is not intact the list is empty, and so is this array; the verdict tells that
    // case from two equal libraries.
    for (const DiffFact& fact : facts)
        json_fact(json, old_side, new_side, fact);
    json_end_array(json);
    json_end_object(json);
    json_finish(json);
}

void read_named_side(const char* name, DiffSide& side)
{
    side.name = name;
    // Cleared so that a failure that sets no errno is not reported with the reason of an earlier
    // one.
    errno = 0;
    FILE* stream = open_library_input(name);
    if (stream == nullptr) {
        // Saved at once, since the string work and printing below may change errno.
        const int error = errno;
        side.state = SIDE_CANNOT_OPEN;
        side.reason = error == 0 ? "" : strerror(error);
        print_cannot_open(name, error);
        return;
    }
    read_diff_side(stream, side, stderr);
    close_library_input(stream);
}

}  // namespace

int print_library_diff(const DiffSide& old_side, const DiffSide& new_side, DiffForm form, FILE* out)
{
    std::vector<DiffFact> facts;
    // Stays 2 unless both sides are intact, as only then are they compared.
    int status = 2;
    if (old_side.state == SIDE_INTACT && new_side.state == SIDE_INTACT) {
        facts = library_differences(old_side, new_side);
        status = facts.empty() ? 0 : 1;
    }
    if (form == DIFF_JSON) {
        print_json(old_side, new_side, facts, status, out);
        return status;
    }
    for (const DiffFact& fact : facts)
        print_fact_line(old_side, new_side, fact, out);
    return status;
}

int run_library_diff(const char* old_name, const char* new_name, DiffForm form)
{
    // One library input is open at a time: OLD is read whole, then NEW.
    DiffSide old_side;
    // NEW is read even when OLD fails, so one run reports what is wrong with each.
    read_named_side(old_name, old_side);
    DiffSide new_side;
    read_named_side(new_name, new_side);
    // The diff's status is kept apart and finish_output is given 0, so a nonzero result there
    // comes from finishing the output and cannot be confused with the 1 that means different.
    const int status = print_library_diff(old_side, new_side, form, stdout);
    // A failed write is trouble too.
    return finish_output(stdout, 0) != 0 ? 2 : status;
}
