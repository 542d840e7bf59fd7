// orvex: builds one library file from object module files, and lists,
// checks and extracts the modules of a library.
#include <cstdio>
#include <cstring>

#include "builder_run.h"
#include "library_modes.h"
#include "platform.h"
#include "report_output.h"

namespace {

// Written with fputs, not as a printf format, so a percent sign added here needs no doubling. The
// limit of 256 object files is name_list_size, 258, less the two entries ahead of the object
// names.
const char help_text[] =
    "orvex: builds a library file of 256-byte pages from object module files,\n"
    "and lists, checks and extracts the modules of such a library.\n"
    "\n"
    "usage:\n"
    "\torvex libfile objfile1 [ objfile2 ... ]   build libfile from up to 256 object files\n"
    "\torvex -sub=subcmdfile                     build from the names in a subcommand file\n"
    "\torvex --list LIBFILE                      list the modules and the symbols\n"
    "\torvex --check LIBFILE                     verify a library, one line per problem\n"
    "\torvex --extract LIBFILE [MODULE ...]      write modules into this folder as MODULE.obj\n"
    "\torvex --help                              show this text\n"
    "\torvex --version                           show the version\n"
    "\n";

const char library_usage[] =
    "usage:\n"
    "\torvex --list LIBFILE\n"
    "\torvex --check LIBFILE\n"
    "\torvex --extract LIBFILE [MODULE ...]\n";

// Matches the whole word, case included: --List or --list=x is no option here and falls through to
// run_builder.
bool is_word(const char* argument, const char* word) { return strcmp(argument, word) == 0; }

}  // namespace

int main(int argc, char** argv)
{
    route_console_output();
    // From here on the words come from this array and not from argv, while argc still counts them,
    // so both must have the same number of entries.
    char** arguments = program_arguments(argc, argv);
    // The option words are read only as the first argument; any other
    // command line is a build, as it always was.
    if (argc >= 2) {
        const char* first = arguments[1];
        if (is_word(first, "--help")) {
            fputs(help_text, stdout);
            printf("Exit status 0 on success, 1 after any message. See %s and %s.\n", manual_page("orvex", 1).c_str(),
                   manual_page("orvex-formats", 5).c_str());
            return finish_output(stdout, 0);
        }
        if (is_word(first, "--version")) {
            printf("orvex %s\n", ORVEX_VERSION);
            return finish_output(stdout, 0);
        }
        const bool list = is_word(first, "--list");
        const bool check = is_word(first, "--check");
        const bool extract = is_word(first, "--extract");
        if (list || check || extract) {
            // argc counts the program and the option too: --list and --check need exactly 3,
            // --extract 3 or more. With "orvex --list a b" it is 4, so the usage goes to stderr
            // and the status is 1.
            if (argc < 3 || (!extract && argc != 3)) {
                fputs(library_usage, stderr);
                return 1;
            }
            if (list)
                return run_library_list(arguments[2]);
            if (check)
                return run_library_check(arguments[2]);
            // For "orvex --extract lib A B" argc is 5, so the count is 2 and the names begin at
            // entry 3; without module names the count is 0.
            return run_library_extract(arguments[2], argc - 3, arguments + 3);
        }
    }
    return run_builder(argc, arguments);
}
