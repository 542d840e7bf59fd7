// orvex: builds one library file from object module files, and lists,
// checks, extracts, prints, adds and deletes the modules of a library, and
// compares two libraries.
#include <cstdio>
#include <cstring>

#include "builder_run.h"
#include "command_line.h"
#include "library_diff.h"
#include "library_modes.h"
#include "platform.h"
#include "report_output.h"
#include "scan_report.h"

namespace {

// answer_common_form prints this with the exit status lines appended, hence the blank line at the
// end. laid_out_line breaks a long line at its last run of two spaces, so a command needs at least
// two spaces before its description, and the description must hold no double space of its own.
const char help_text[] =
    "orvex: builds a library file of 256-byte pages from object module files,\n"
    "and lists, checks, extracts, prints, adds and deletes the modules of such\n"
    "a library.\n"
    "\n"
    "usage:\n"
    "\torvex libfile objfile1 [ objfile2 ... ]   build libfile from up to 256 object files\n"
    "\torvex -sub=subcmdfile                     build from the names in a subcommand file\n"
    "\torvex --list LIBFILE                      list the modules and the symbols\n"
    "\torvex --check LIBFILE                     verify a library, one line per problem\n"
    "\torvex --extract LIBFILE [MODULE ...]      write modules into this folder as MODULE.obj\n"
    "\torvex --print LIBFILE MODULE              write one module's object file to standard output\n"
    "\torvex --add LIBFILE OBJFILE ...           add or replace modules, LIBFILE made if new\n"
    "\torvex --delete LIBFILE MODULE ...         remove modules\n"
    "\torvex --scan OBJFILE ...                  what a build takes from each file, or why it refuses it\n"
    "\torvex --diff OLDLIB NEWLIB                what differs between two libraries\n"
    "\torvex --help                              show this text\n"
    "\torvex --version                           show the version\n"
    "\n"
    "options after the mode word:\n"
    "\t--json                   --list, --check, --scan, --diff: one JSON document instead of text\n"
    "\t-C DIR, --output DIR     --extract: write the files into DIR\n"
    "\t--number                 --extract, --print: MODULE is a module's number, as --list shows it\n"
    "\t--                       the names follow, whatever they begin with\n"
    "\n";

// Goes to standard error when a mode's command line is wrong. Its last line says in words what
// options_fit allows, so the two have to change together.
const char library_usage[] =
    "usage:\n"
    "\torvex --list LIBFILE\n"
    "\torvex --check LIBFILE\n"
    "\torvex --extract LIBFILE [MODULE ...]\n"
    "\torvex --print LIBFILE MODULE\n"
    "\torvex --add LIBFILE OBJFILE ...\n"
    "\torvex --delete LIBFILE MODULE ...\n"
    "\torvex --scan OBJFILE ...\n"
    "\torvex --diff OLDLIB NEWLIB\n"
    "\t(--list, --check, --scan and --diff take --json; --extract -C DIR and --number; --print --number)\n";

bool is_changing_mode(const char* argument)
{
    return is_word(argument, "--add") || is_word(argument, "--delete");
}

bool is_reading_mode(const char* argument)
{
    return is_word(argument, "--list") || is_word(argument, "--check") || is_word(argument, "--extract") ||
           is_word(argument, "--print") || is_word(argument, "--scan");
}

// Asked of the first argument only. A word accepted here gets the form COMMAND_TOOL_OPTION and
// needs its own branch in main, or it falls through to the subcommand file build at the end.
bool is_orvex_option(const char* argument)
{
    return is_reading_mode(argument) || is_changing_mode(argument) || is_word(argument, "--diff") ||
           is_subcommand_argument(argument);
}

// Whether the option words suit the mode: each takes only its own.
bool options_fit(const char* mode, const ModeOptions& options)
{
    // The folder may still be null in this case, which would otherwise look as if -C had not been
    // given.
    if (options.missing_value)
        return false;
    const bool json_fits =
        is_word(mode, "--list") || is_word(mode, "--check") || is_word(mode, "--scan") || is_word(mode, "--diff");
    const bool number_fits = is_word(mode, "--extract") || is_word(mode, "--print");
    const bool folder_fits = is_word(mode, "--extract");
    // An option that was not given fits every mode. For --list --number, by_number is true and
    // number_fits is false, so the line is refused; --print -C DIR fails in the same way on the
    // folder.
    return (!options.json || json_fits) && (!options.by_number || number_fits) &&
           (options.folder == nullptr || folder_fits);
}

// A first argument that is no option of orvex.
int refuse_orvex_option(const char* argument)
{
    print_banner();
    print_unknown_option(argument);
    print_usage();
    return 1;
}

// argv[1] must be one of the words of is_reading_mode: the last return takes whatever is left for
// --extract.
int run_reading_mode(int argc, char** argv)
{
    const char* mode = argv[1];
    const ModeOptions options = read_mode_options(argc, argv, 2);
    const int first = options.first_operand;
    // Option words are not counted: orvex --print --number LIB 3 has argc 5 and first 3, which
    // leaves 2 operands.
    const int operands = argc - first;
    char** operand = argv + first;
    const bool scan = is_word(mode, "--scan");
    const bool extract = is_word(mode, "--extract");
    const int operands_wanted = is_word(mode, "--print") ? 2 : 1;
    // --extract and --scan take one operand or more, --print exactly two, --list and --check
    // exactly one. Past this test operand[0] exists, and for --print operand[1] too.
    if (!options_fit(mode, options) || operands < 1 || (!extract && !scan && operands != operands_wanted)) {
        fputs(library_usage, stderr);
        return 1;
    }
    if (scan)
        return finish_output(stdout, scan_object_files_report(operands, operand, options.json, stdout));
    if (is_word(mode, "--list"))
        return run_library_list(operand[0], options.json);
    if (is_word(mode, "--check"))
        return run_library_check(operand[0], options.json);
    const ModuleChoice choice{options.by_number, options.folder};
    if (is_word(mode, "--print"))
        return run_library_print(operand[0], operand[1], choice);
    // With the library alone the module count is 0, and `operand + 1` then points at argv[argc],
    // which is no name.
    return run_library_extract(operand[0], operands - 1, operand + 1, choice);
}

// --add LIBFILE OBJFILE... and --delete LIBFILE MODULE...
int run_changing_mode(int argc, char** argv)
{
    // The least is four entries: program, mode word, library and one name. No option words are
    // read here, so argv[2] is the library whatever it begins with. --add L A B has argc 5 and
    // passes on 2 names from argv + 3.
    if (argc < 4) {
        fputs(library_usage, stderr);
        return 1;
    }
    if (is_word(argv[1], "--add"))
        return run_library_add(argv[2], argc - 3, argv + 3);
    return run_library_delete(argv[2], argc - 3, argv + 3);
}

// --diff [--json] [--] OLDLIB NEWLIB: a wrong command line is trouble
// (status 2), as for cmp and diff.
int run_diff_mode(int argc, char** argv)
{
    const ModeOptions options = read_mode_options(argc, argv, 2);
    // For --diff --json A B, argc is 5 and first_operand 3, which leaves the two libraries.
    // --number and -C are refused by options_fit.
    if (!options_fit(argv[1], options) || argc - options.first_operand != 2) {
        fputs(library_usage, stderr);
        return 2;
    }
    return run_library_diff(argv[options.first_operand], argv[options.first_operand + 1],
                            options.json ? DIFF_JSON : DIFF_TEXT);
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_standard_streams();
    route_console_output();
    char** arguments = program_arguments(argc, argv);
    // Options count only as the first argument; any other command line is
    // a build, as it always was.
    const CommandLine line = read_command_line(argc, arguments, is_orvex_option);
    const CommonAnswers answers{"orvex", ORVEX_VERSION, help_text,
                                "Exit status 0 on success, 1 after any message; --diff: 0 the same, 1 different,\n"
                                "2 trouble. See " + manual_page("orvex", 1) +
                                    " and " + manual_page("orvex-formats", 5) + ".\n",
                                refuse_orvex_option};
    int status = 0;
    // Help, version and an unknown option end here, before any library or object file is opened.
    if (answer_common_form(line, answers, status))
        return status;
    // This test has to come before those on arguments[1]. Without arguments the form is
    // COMMAND_NAMES and there is no word there for strcmp to read; after "--", a file named
    // "--list" would be taken for the mode.
    if (line.form == COMMAND_NAMES)
        return run_builder(line.count, line.arguments, BUILD_FROM_NAMES);
    if (is_reading_mode(line.arguments[1]))
        return run_reading_mode(line.count, line.arguments);
    if (is_changing_mode(line.arguments[1]))
        return run_changing_mode(line.count, line.arguments);
    if (is_word(line.arguments[1], "--diff"))
        return run_diff_mode(line.count, line.arguments);
    // Only a word that is_subcommand_argument accepted is left here.
    return run_builder(line.count, line.arguments, BUILD_FROM_SUBCOMMAND_FILE);
}
