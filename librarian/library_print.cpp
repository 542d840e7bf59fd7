#include <cstdio>
#include <vector>

#include "library_hints.h"
#include "library_input.h"
#include "library_modes.h"
#include "library_reader.h"
#include "module_copy.h"
#include "module_lookup.h"
#include "library_soundness.h"
#include "platform.h"
#include "report_output.h"

int print_library_module(FILE* library_stream, const char* library_name, const char* module_name, FILE* out,
                         const ModuleChoice& choice)
{
    Library library;
    if (!read_trusted_library(library_stream, library_name, library, PAST_LIMITS_AS_DAMAGE, BODIES_WHEN_CHOSEN))
        return 1;
    const std::vector<size_t> found = modules_chosen(library, module_name, choice.by_number);
    if (found.empty()) {
        print_none_chosen(library, module_name, choice.by_number, library_name, nothing_written, stderr);
        return 1;
    }
    // Of modules that share a name only the first can be had by its name
    // (--check notes the others); --number picks any.
    const size_t module = found.front();
    if (!chosen_module_sound(library_stream, library, module, library_module_name(library, module)))
        return 1;
    // An object file's bytes would be taken by a terminal as commands.
    if (is_terminal(out)) {
        fprintf(stderr, "standard output is a terminal: send orvex --print to a file or a pipe%s", nothing_written);
        return 1;
    }
    set_binary_mode(out);
    if (copy_module_object(library_stream, library, module, out))
        return 0;
    // A failed write is told by the caller's end of the output.
    if (!ferror(out))
        fprintf(stderr, "can't read %s.\n", library_name);
    return 1;
}

int run_library_print(const char* library_name, const char* module_name, const ModuleChoice& choice)
{
    return with_library_input(library_name, print_cannot_open, [&](FILE* stream) {
        return finish_output(stdout, print_library_module(stream, library_name, module_name, stdout, choice));
    });
}
