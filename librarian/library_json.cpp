// --list --json and --check --json: the facts of the text forms, one JSON
// document on the output.
#include <cstdio>
#include <string>

#include "json_output.h"
#include "library_hints.h"
#include "library_layout.h"
#include "library_modes.h"
#include "library_notes.h"
#include "library_reader.h"

namespace {

// The document's object stays open for the caller's members; each mode closes it with the
// json_end_object just before json_finish.
void begin_document(JsonWriter& json, const char* mode, const char* library_name)
{
    json_begin_document(json, "orvex", mode);
    json_member_text(json, "library", library_name);
}

void put_modules(JsonWriter& json, const Library& library)
{
    json_key(json, "modules");
    json_begin_array(json);
    // Objects are written in directory order, so an object's place in the array equals its
    // "number", the value that a symbol's "module_number" refers to.
    for (size_t k = 0; k < library.modules.size(); ++k) {
        const LibraryModule& module = library.modules[k];
        json_begin_object(json);
        json_member_number(json, "number", static_cast<long long>(k));
        json_member_number(json, "first_page", module.first_page);
        json_member_number(json, "pages", module.page_count);
        json_member_text(json, "name", library_module_name(library, k));
        json_end_object(json);
    }
    json_end_array(json);
}

void put_symbols(JsonWriter& json, const Library& library)
{
    json_key(json, "symbols");
    json_begin_array(json);
    for (size_t i = 0; i < library.symbols.size(); ++i) {
        const size_t number = library.symbols[i].module_number;
        json_begin_object(json);
        json_member_text(json, "name", library_symbol_name(library, i));
        json_member_number(json, "module_number", static_cast<long long>(number));
        json_key(json, "module");
        // A symbol of a damaged library may give a number that no module has. With 3 modules,
        // number 2 gets the last one's name and number 3 gets null, while "module_number" still
        // shows what the symbol holds.
        if (number < library.modules.size())
            json_text(json, library_module_name(library, number));
        else
            json_null(json);
        json_end_object(json);
    }
    json_end_array(json);
}

void put_problem(JsonWriter& json, const Library& library, const LibraryProblem& problem)
{
    json_begin_object(json);
    // The same place is given twice: as page and offset within it, and as "file_offset" from the
    // start of the file. A problem 5 bytes into the third page has page 2, offset 5 and
    // file_offset 2 * page_size + 5.
    json_member_number(json, "page", problem.offset / page_size);
    json_member_number(json, "offset", problem.offset % page_size);
    json_member_number(json, "file_offset", problem.offset);
    json_member_text(json, "code", library_problem_word(problem.code));
    // The problem's code decides what its entry counts: a module, written as "module", or
    // something else, written as "entry". A negative entry stands for none, and neither key
    // appears.
    if (problem.entry >= 0 && problem_concerns_module(problem.code)) {
        json_member_number(json, "module", problem.entry);
        const size_t module = static_cast<size_t>(problem.entry);
        // The entry may lie beyond the modules that were read; then the number is written without
        // a name, since looking it up would run past the table.
        if (module < library.modules.size())
            json_member_text(json, "module_name", library_module_name(library, module));
    } else if (problem.entry >= 0) {
        json_member_number(json, "entry", problem.entry);
    }
    json_member_text(json, "message", describe_library_problem(library, problem));
    json_end_object(json);
}

// The problems kept, how many there are in all, and whether the
// directories could be read; a hint when the file is no library at all.
void put_problems(JsonWriter& json, const Library& library, const char* library_name)
{
    json_key(json, "problems");
    json_begin_array(json);
    for (const LibraryProblem& problem : library.problems)
        put_problem(json, library, problem);
    json_end_array(json);
    // The full count, which can exceed the length of the array above when not every problem was
    // kept.
    json_member_number(json, "problem_count", library.problem_count);
    json_member_bool(json, "directories_read", library.directories_read);
    const std::string hint = not_a_library_hint(library, library_name);
    // Without a hint the key is left out, not written as null or as empty text.
    if (!hint.empty())
        json_member_text(json, "hint", hint);
}

}  // namespace

// The result of read_library is not tested: whatever modules and symbols it got are listed, and
// the problems follow in the same document. The exit status comes from the problem count alone, 0
// for none and 1 otherwise.
int list_library_json(FILE* stream, const char* library_name, FILE* out)
{
    Library library;
    read_library(stream, library);
    JsonWriter json = json_writer(out);
    begin_document(json, "list", library_name);
    put_modules(json, library);
    put_symbols(json, library);
    put_problems(json, library, library_name);
    json_end_object(json);
    json_finish(json);
    return library.problem_count == 0 ? 0 : 1;
}

int check_library_json(FILE* stream, const char* library_name, FILE* out)
{
    Library library;
    read_checked_library(stream, library);
    JsonWriter json = json_writer(out);
    begin_document(json, "check", library_name);
    const bool intact = library.problem_count == 0;
    json_member_text(json, "verdict", intact ? "intact" : "damaged");
    json_member_number(json, "modules", static_cast<long long>(library.modules.size()));
    json_member_number(json, "symbols", static_cast<long long>(library.symbols.size()));
    // A whole-number division, so an incomplete last page is not counted: 10 pages and 100 bytes
    // give 10.
    json_member_number(json, "pages", library.file_size / page_size);
    put_problems(json, library, library_name);
    json_key(json, "notes");
    json_begin_array(json);
    // Notes do not affect the verdict or the status; an intact library may have some, and with
    // none the array is still there, empty.
    for (const std::string& note : library_notes(library))
        json_text(json, note);
    json_end_array(json);
    json_end_object(json);
    json_finish(json);
    return intact ? 0 : 1;
}
