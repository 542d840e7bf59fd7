#include "library_soundness.h"

#include <algorithm>

#include "library_hints.h"
#include "library_layout.h"
#include "library_modes.h"
#include "library_reader.h"
#include "report_output.h"

const char nothing_written[] = "; nothing was written.\n";

namespace {

void print_damage_outside_bodies(const Library& library, const char* library_name)
{
    for (const LibraryProblem& problem : library.problems)
        print_problem_line(library, problem, stderr);
    fprintf(stderr, "%s is damaged outside its module bodies%s", library_name, nothing_written);
}

}  // namespace

bool read_trusted_library(FILE* stream, const char* library_name, Library& library, PastLimits past_limits,
                          BodiesChecked bodies)
{
    if (!read_library(stream, library)) {
        fprintf(stderr, "%s is not a readable library (orvex --check tells why).\n", library_name);
        print_not_a_library_hint(library, library_name, stderr);
        return false;
    }
    // Refused before its bodies are walked: the work of a mode grows with
    // the modules, which no library of the format has more of.
    if (past_library_limits(library)) {
        if (past_limits == PAST_LIMITS_AS_BUILD && library.modules.size() > static_cast<size_t>(max_library_modules))
            fputs("too many object files\n", stderr);
        else
            print_damage_outside_bodies(library, library_name);
        return false;
    }
    if (bodies == BODIES_WHEN_CHOSEN && library.structure_problem_count == 0) {
        check_pages_of_no_area(stream, library);
        if (library.structure_problem_count == 0)
            return true;
        // Refused after the whole check, with every line that --check prints.
        read_library(stream, library);
    }
    check_library_bodies(stream, library);
    if (library.structure_problem_count == 0)
        return true;
    print_damage_outside_bodies(library, library_name);
    return false;
}

bool module_sound(const Library& library, size_t module, const std::string& name)
{
    if (!module_body_damaged(library, module))
        return true;
    for (const LibraryProblem& problem : library.problems)
        if (problem.entry == static_cast<int32_t>(module))
            print_problem_line(library, problem, stderr);
    fprintf(stderr, "module #%d %s is damaged%s", static_cast<int>(module), shown_name(name).c_str(),
            nothing_written);
    return false;
}

bool chosen_module_sound(FILE* stream, Library& library, size_t module, const std::string& name)
{
    check_module_body(stream, library, module);
    const bool every_body_checked = std::all_of(library.modules.begin(), library.modules.end(),
                                                [](const LibraryModule& row) { return row.body_checked; });
    // The refusal lists the module's lines among the first that the whole
    // check keeps, as --check and a run that read every body give them.
    if (module_body_damaged(library, module) && !every_body_checked) {
        read_library(stream, library);
        check_library_bodies(stream, library);
    }
    return module_sound(library, module, name);
}
