/*
 * Checks a library and prints one line for each recorded problem, then a summary line. The
 * directories are read first, and the bodies are checked only if that succeeded. The verdict rests
 * on problem_count, which may exceed the number of problems kept in the list.
 */
#include <cstdio>

#include "library_modes.h"
#include "library_reader.h"
#include "object_file.h"
#include "report_output.h"

void print_library_problem(FILE* out, const Library& library, const LibraryProblem& problem)
{
    // Offsets count from the start of the file: 1000 is printed as page 3, offset 232.
    fprintf(out, "page %lld, offset %lld: %s\n", problem.offset / 256, problem.offset % 256,
            describe_library_problem(library, problem).c_str());
}

// Returns 0 for an intact library and 1 otherwise; the stream stays open for the caller to close.
int check_library(FILE* stream, const char* library_name, FILE* out)
{
    Library library;
    const bool readable = read_library(stream, library);
    // A library that cannot be read always has the problem that says why.
    if (readable)
        check_library_bodies(stream, library);
    for (const LibraryProblem& problem : library.problems)
        print_library_problem(out, library, problem);
    if (library.problem_count == 0) {
        fprintf(out, "%s: intact: %d modules, %d symbols, %lld pages\n", library_name,
                static_cast<int>(library.modules.size()), static_cast<int>(library.symbols.size()),
                library.file_size / 256);
        return 0;
    }
    const long long shown = static_cast<long long>(library.problems.size());
    fprintf(out, "%s: %lld problem%s", library_name, library.problem_count, library.problem_count == 1 ? "" : "s");
    if (shown < library.problem_count)
        fprintf(out, " (the first %lld shown)", shown);
    fputs(readable ? "\n" : "; the rest of the library cannot be read\n", out);
    return 1;
}

int run_library_check(const char* library_name)
{
    FILE* stream = open_object_file(library_name);
    if (stream == nullptr) {
        fprintf(stderr, "can't open %s.\n", library_name);
        return 1;
    }
    const int status = check_library(stream, library_name, stdout);
    fclose(stream);
    // The status passes through finish_output, which has the last word on the exit status.
    return finish_output(stdout, status);
}
