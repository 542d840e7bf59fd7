#include "library_soundness.h"

#include "library_modes.h"
#include "library_reader.h"
#include "report_output.h"

const char nothing_written[] = "; nothing was written.\n";

bool read_trusted_library(FILE* stream, const char* library_name, Library& library)
{
    if (!read_library(stream, library)) {
        fprintf(stderr, "%s is not a readable library (orvex --check tells why).\n", library_name);
        return false;
    }
    check_library_bodies(stream, library);
    if (library.structure_problem_count == 0)
        return true;
    for (const LibraryProblem& problem : library.problems)
        print_problem_line(library, problem, stderr);
    fprintf(stderr, "%s is damaged outside its module bodies%s", library_name, nothing_written);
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
