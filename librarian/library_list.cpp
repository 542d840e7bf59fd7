/*
 * Prints a library's modules and then its symbols as tab-separated lines, or hands the stream to
 * the JSON form. The listing goes to one stream and the problems, with the hint, to another, so a
 * damaged library still shows what could be read. The status is 1 as soon as there is a problem.
 */
#include <cstdio>
#include <string>

#include "library_hints.h"
#include "library_input.h"
#include "library_modes.h"
#include "library_reader.h"
#include "report_output.h"

int list_library(FILE* stream, const char* library_name, FILE* out, FILE* err)
{
    Library library;
    read_library(stream, library);
    for (size_t k = 0; k < library.modules.size(); ++k) {
        const LibraryModule& module = library.modules[k];
        fprintf(out, "module\t%d\t%d\t%d\t%s\n", static_cast<int>(k), module.first_page, module.page_count,
                shown_name(library_module_name(library, k)).c_str());
    }
    for (size_t i = 0; i < library.symbols.size(); ++i) {
        const int32_t number = library.symbols[i].module_number;
        // The cast turns a negative number into a huge one, so a single comparison refuses both
        // ends: with 3 modules, -1 and 3 both print "?".
        const bool known = static_cast<size_t>(number) < library.modules.size();
        fprintf(out, "symbol\t%s\t%d\t%s\n", shown_name(library_symbol_name(library, i)).c_str(), number,
                known ? shown_name(library_module_name(library, static_cast<size_t>(number))).c_str() : "?");
    }
    if (library.problem_count == 0)
        return 0;
    // The listing first: standard output and error may go to one place.
    fflush(out);
    print_problems(library, library_name, err);
    print_not_a_library_hint(library, library_name, err);
    return 1;
}

int run_library_list(const char* library_name, bool json)
{
    return with_library_input(library_name, print_cannot_open, [library_name, json](FILE* stream) {
        const int status = json ? list_library_json(stream, library_name, stdout)
                                : list_library(stream, library_name, stdout, stderr);
        // The listing's status passes through finish_output, whose result is what the run returns.
        return finish_output(stdout, status);
    });
}
