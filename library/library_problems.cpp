// The words for each problem that the library reader finds, shared by
// orvex --check and sivrak --library.
#include <cstdio>

#include "library_layout.h"
#include "library_reader.h"
#include "record_layout.h"
#include "report_output.h"

namespace {

// A value other than the module directory reads as the symbol directory, so the result means
// something just for problems that are about a directory. describe_library_problem works it out in
// advance for each problem and uses it in the directory cases alone.
const char* area_name(LibraryArea area)
{
    return area == AREA_MODULE_DIRECTORY ? "module directory" : "symbol directory";
}

// The two numbers always go to snprintf, which ignores arguments that the format does not use.
// They are long long, so a format must take them with %lld or %llx. The text is cut at 159
// characters, which is why names of modules and symbols are joined on outside this buffer and
// never passed through it.
std::string formatted(const char* format, long long a = 0, long long b = 0)
{
    char text[160];
    snprintf(text, sizeof text, format, a, b);
    return text;
}

// Called for every problem before its code is looked at, so entry may also be -1 or the number of
// a symbol. The range check keeps such a number from indexing past the modules and gives the bare
// word instead.
std::string module_named(const Library& library, int32_t entry)
{
    if (entry < 0 || static_cast<size_t>(entry) >= library.modules.size())
        return "module";
    return "module #" + std::to_string(entry) + " " + shown_name(library_module_name(library, static_cast<size_t>(entry)));
}

}  // namespace

// Exactly 1 takes the singular: 0 gives "0 modules". The plural just adds an s, so the noun must
// be one that forms it that way.
std::string counted(long long count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Builds the line from the problem's numbers and looks names up in the library at the time of the
// call. The library must therefore still hold the directories in which the problem was found: the
// two symbol cases pass entry on unchecked, and after another start_library the same number would
// name something else or nothing.
std::string describe_library_problem(const Library& library, const LibraryProblem& problem)
{
    const std::string area = area_name(problem.area);
    const std::string module = module_named(library, problem.entry);
    const std::string name = shown_name(problem.text);
    switch (problem.code) {
    case LIB_LENGTH_NOT_PAGES:
        return formatted("file length %lld is not a whole number of %lld-byte pages", problem.found, page_size);
    case LIB_TOO_MANY_PAGES: return formatted("file has %lld pages, more than %lld", problem.found, max_library_pages);
    // Here found is the limit itself, not a count of the file's pages: the input was cut there, so
    // its real length is not known.
    case LIB_PAST_MAX_PAGES: return formatted("file has more than %lld pages", problem.found);
    case LIB_HEADER_CUT_SHORT: return "header record cut short";
    case LIB_HEADER_TYPE: return formatted("header record type is 0x%02llx, not 0x%02llx", problem.found, library_header_record_type);
    case LIB_HEADER_TOO_SHORT: return formatted("header record length %lld is too short for its fields", problem.found);
    case LIB_HEADER_LENGTH:
        // With an 8-byte identifier the record should take 35 + 8 = 43 bytes, so a length byte of
        // 40 gives "length 40 does not match its tool identifier (43)".
        return formatted("header record length %lld does not match its tool identifier (%lld)", problem.found, problem.compared_with);
    case LIB_HEADER_CHECKSUM: return "header record checksum does not hold";
    case LIB_HEADER_FILL: return "non-zero byte after the header record";
    case LIB_DIRECTORY_CUT_SHORT: return area + " record cut short";
    case LIB_DIRECTORY_TOO_LONG:
        return area + formatted(" has no last record within %lld pages", library_directory_max_pages);
    // The type shown is the one that the missing last record should have had, not a type read from
    // the file.
    case LIB_DIRECTORY_NO_LAST_RECORD:
        return area + formatted(" ends without its last record (type 0x%02llx)", problem.found);
    case LIB_DIRECTORY_TYPE: return area + formatted(" record of type 0x%02llx", problem.found);
    case LIB_DIRECTORY_CHECKSUM: return area + " record checksum does not hold";
    case LIB_DIRECTORY_ENTRY_CUT_SHORT: return area + " entry runs past its record";
    case LIB_DIRECTORY_FILL: return "non-zero byte after the " + area + "'s last record";
    case LIB_MODULE_COUNT:
        return "header counts " + counted(problem.found, "module") +
               formatted(", the module directory holds %lld", problem.compared_with);
    case LIB_SYMBOL_COUNT:
        return "header counts " + counted(problem.found, "symbol") +
               formatted(", the symbol directory holds %lld", problem.compared_with);
    case LIB_SYMBOL_DIRECTORY_PAGE:
        return formatted("header puts the symbol directory on page %lld, it starts on page %lld", problem.found,
                         problem.compared_with);
    case LIB_TOO_MANY_MODULES:
        return formatted("module directory holds %lld modules, more than %lld", problem.found, problem.compared_with);
    case LIB_TOO_MANY_SYMBOLS:
        return formatted("symbol directory holds %lld symbols, more than %lld", problem.found, problem.compared_with);
    case LIB_MODULE_ORDER: return module + " is out of name order";
    case LIB_SYMBOL_ORDER:
        return "symbol #" + std::to_string(problem.entry) + " " +
               shown_name(library_symbol_name(library, static_cast<size_t>(problem.entry))) + " is out of name order";
    case LIB_SYMBOL_MODULE_NUMBER:
        return "symbol #" + std::to_string(problem.entry) + " " +
               shown_name(library_symbol_name(library, static_cast<size_t>(problem.entry))) +
               formatted(" has module number %lld, not below the module count %lld", problem.found, problem.compared_with);
    case LIB_MODULE_BEFORE_BODIES:
        return module + formatted(" starts on page %lld, before the module bodies (page %lld)", problem.found, problem.compared_with);
    case LIB_MODULE_OVERLAP:
        return module + formatted(" starts on page %lld, inside the module before it (free from page %lld)",
                                  problem.found, problem.compared_with);
    // The two numbers differ in kind: found is the module's last page, compared_with is how many
    // pages the file has. Pages count from 0, so a module of 4 pages from page 38 in a 40-page
    // file "ends on page 41, past the file's 40 pages", and ending on page 40 would already be
    // outside.
    case LIB_MODULE_OUTSIDE_FILE:
        return module + formatted(" ends on page %lld, past the file's ", problem.found) + counted(problem.compared_with, "page");
    case LIB_MODULE_RECORD_CUT_SHORT: return module + ": record cut short";
    case LIB_MODULE_RECORD_CHECKSUM: return module + ": record checksum does not hold";
    case LIB_MODULE_FILL: return module + ": non-zero byte after its last record";
    case LIB_MODULE_NO_HEADER: return module + ": no module header record with a name";
    case LIB_MODULE_NAME: return module + ": its module header names it " + name;
    case LIB_MODULE_EXPORT_UNREADABLE: return module + ": export entry without a readable name";
    case LIB_MODULE_EXPORT_NOT_LISTED: return module + ": exports " + name + ", not in the symbol directory";
    case LIB_MODULE_LISTED_NOT_EXPORTED:
        return module + ": the symbol directory lists " + name + " for it, but it does not export it";
    case LIB_MODULE_PAGE_COUNT:
        return module + formatted(": page count %lld, more than the ", problem.found) + counted(problem.compared_with, "page") +
               " that its object file takes";
    // Both numbers are pages of the run, the last one included, so equal numbers mean a single
    // page and not an empty run.
    case LIB_PAGES_OF_NO_AREA:
        if (problem.found == problem.compared_with)
            return formatted("page %lld belongs to no module", problem.found);
        return formatted("pages %lld to %lld belong to no module", problem.found, problem.compared_with);
    }
    // Reached by a code that has no case above. The switch has no default, so that a compiler
    // which warns about unhandled enumerators can point out a new code that still lacks its words.
    return "problem";
}

// Needs the code alone, so it works without a library at hand. The result is a string literal: it
// lasts as long as the program, and the caller must not free it.
const char* library_problem_word(LibraryProblemCode code)
{
    switch (code) {
    case LIB_LENGTH_NOT_PAGES: return "length_not_pages";
    case LIB_TOO_MANY_PAGES: return "too_many_pages";
    case LIB_PAST_MAX_PAGES: return "past_max_pages";
    case LIB_HEADER_CUT_SHORT: return "header_cut_short";
    case LIB_HEADER_TYPE: return "header_type";
    case LIB_HEADER_TOO_SHORT: return "header_too_short";
    case LIB_HEADER_LENGTH: return "header_length";
    case LIB_HEADER_CHECKSUM: return "header_checksum";
    case LIB_HEADER_FILL: return "header_fill";
    case LIB_DIRECTORY_CUT_SHORT: return "directory_cut_short";
    case LIB_DIRECTORY_TOO_LONG: return "directory_too_long";
    case LIB_DIRECTORY_NO_LAST_RECORD: return "directory_no_last_record";
    case LIB_DIRECTORY_TYPE: return "directory_type";
    case LIB_DIRECTORY_CHECKSUM: return "directory_checksum";
    case LIB_DIRECTORY_ENTRY_CUT_SHORT: return "directory_entry_cut_short";
    case LIB_DIRECTORY_FILL: return "directory_fill";
    case LIB_MODULE_COUNT: return "module_count";
    case LIB_SYMBOL_COUNT: return "symbol_count";
    case LIB_SYMBOL_DIRECTORY_PAGE: return "symbol_directory_page";
    case LIB_TOO_MANY_MODULES: return "too_many_modules";
    case LIB_TOO_MANY_SYMBOLS: return "too_many_symbols";
    case LIB_MODULE_ORDER: return "module_order";
    case LIB_SYMBOL_ORDER: return "symbol_order";
    case LIB_SYMBOL_MODULE_NUMBER: return "symbol_module_number";
    case LIB_MODULE_BEFORE_BODIES: return "module_before_bodies";
    case LIB_MODULE_OVERLAP: return "module_overlap";
    case LIB_MODULE_OUTSIDE_FILE: return "module_outside_file";
    case LIB_MODULE_RECORD_CUT_SHORT: return "module_record_cut_short";
    case LIB_MODULE_RECORD_CHECKSUM: return "module_record_checksum";
    case LIB_MODULE_FILL: return "module_fill";
    case LIB_MODULE_NO_HEADER: return "module_no_header";
    case LIB_MODULE_NAME: return "module_name";
    case LIB_MODULE_EXPORT_UNREADABLE: return "module_export_unreadable";
    case LIB_MODULE_EXPORT_NOT_LISTED: return "module_export_not_listed";
    case LIB_MODULE_LISTED_NOT_EXPORTED: return "module_listed_not_exported";
    case LIB_MODULE_PAGE_COUNT: return "module_page_count";
    case LIB_PAGES_OF_NO_AREA: return "pages_of_no_area";
    }
    return "problem";
}

// For the five codes listed here the reader puts a module's number in entry. Symbol problems stay
// out, since their entry counts symbols, and so does LIB_MODULE_COUNT, which is about the header.
// Because of the default, a new structure problem about one module is answered with false until it
// is added to this list.
bool problem_concerns_module(LibraryProblemCode code)
{
    switch (code) {
    case LIB_TOO_MANY_MODULES:
    case LIB_MODULE_ORDER:
    case LIB_MODULE_BEFORE_BODIES:
    case LIB_MODULE_OVERLAP:
    case LIB_MODULE_OUTSIDE_FILE: return true;
    default: return is_module_body_problem(code);
    }
}
