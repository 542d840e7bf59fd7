/*
 * Reads a library, collects its problems and reports them as text, one line each with a summary
 * after them. read_checked_library has to run first, since the printing functions only read the
 * Library it fills. check_library returns 0 when problem_count is zero and 1 otherwise, and only
 * in the second case prints a hint on stderr, apart from the report.
 */
#include <cstdio>

#include "library_hints.h"
#include "library_input.h"
#include "library_layout.h"
#include "library_modes.h"
#include "library_notes.h"
#include "library_reader.h"
#include "report_output.h"

void print_problem_line(const Library& library, const LibraryProblem& problem, FILE* out)
{
    // Quotient and remainder turn the file offset into a page number and a place within that page,
    // both counted from zero.
    fprintf(out, "page %lld, offset %lld: %s\n", problem.offset / page_size, problem.offset % page_size,
            describe_library_problem(library, problem).c_str());
}

namespace {

void print_problem_lines(const Library& library, FILE* out)
{
    for (const LibraryProblem& problem : library.problems)
        print_problem_line(library, problem, out);
}

void print_problem_summary(const Library& library, const char* library_name, FILE* out)
{
    const long long shown = static_cast<long long>(library.problems.size());
    fprintf(out, "%s: %s", library_name, counted(library.problem_count, "problem").c_str());
    // The list may hold fewer problems than were counted: 100 kept of 250 adds "(the first 100
    // shown)" after the total.
    if (shown < library.problem_count)
        fprintf(out, " (the first %lld shown)", shown);
    fputs(library.directories_read ? "\n" : "; the rest of the library cannot be read\n", out);
}

}  // namespace

void print_problems(const Library& library, const char* library_name, FILE* out)
{
    print_problem_lines(library, out);
    print_problem_summary(library, library_name, out);
}

void read_checked_library(FILE* stream, Library& library)
{
    // A library that cannot be read always has the problem that says why.
    if (read_library(stream, library))
        check_library_bodies(stream, library);
}

int check_library(FILE* stream, const char* library_name, FILE* out)
{
    Library library;
    read_checked_library(stream, library);
    // The notes come after the problems and before the summary line, which
    // stays the last.
    if (library.problem_count == 0) {
        print_library_notes(library, out);
        fprintf(out, "%s: intact: %s, %s, %s\n", library_name,
                counted(static_cast<long long>(library.modules.size()), "module").c_str(),
                counted(static_cast<long long>(library.symbols.size()), "symbol").c_str(),
                counted(library.file_size / page_size, "page").c_str());
        return 0;
    }
    print_problem_lines(library, out);
    print_library_notes(library, out);
    print_problem_summary(library, library_name, out);
    // After the report, which stays as it is for scripts.
    fflush(out);
    // With the report flushed, this hint comes after it even where out and stderr share one
    // terminal.
    print_not_a_library_hint(library, library_name, stderr);
    return 1;
}

int run_library_check(const char* library_name, bool json)
{
    return with_library_input(library_name, print_cannot_open, [library_name, json](FILE* stream) {
        // The check's status passes through finish_output, whose result becomes the mode's own, so
        // the output is finished before the exit status is settled.
        const int status = json ? check_library_json(stream, library_name, stdout)
                                : check_library(stream, library_name, stdout);
        return finish_output(stdout, status);
    });
}
