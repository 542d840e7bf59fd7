// What both tools read the same way at the start of their command line:
// -h or --help, -V or --version, "--" before names that may begin with '-',
// and a first word that begins with '-' but is no option of the tool. Only
// the first argument is looked at; "-" alone is a name (standard input).
#pragma once

#include <string>

#include <cstdint>

enum CommandLineForm : int32_t {
    COMMAND_HELP = 0,            // -h or --help
    COMMAND_VERSION = 1,         // -V or --version
    COMMAND_TOOL_OPTION = 2,     // one of the tool's own options
    COMMAND_UNKNOWN_OPTION = 3,  // begins with '-', is not "-", and is none of the above
    COMMAND_NAMES = 4,           // no option: names only (after "--", whatever they begin with)
};

struct CommandLine {
    CommandLineForm form;
    // In the shape of argc and argv: the arguments are arguments[1] to
    // arguments[count - 1]; entry 0 is the program's name, or the "--".
    int count;
    char** arguments;
};

// `is_tool_option` tells whether a first argument is one of the tool's own
// options.
CommandLine read_command_line(int argc, char** argv, bool (*is_tool_option)(const char* argument));

// Whether `argument` is exactly `word`.
bool is_word(const char* argument, const char* word);

// What each tool answers alike: -h and --help with its help text and a last
// line (which names the manual pages as this system keeps them), -V and
// --version with "<tool> <version>\n", and an unknown option with its own
// refusal.
struct CommonAnswers {
    const char* tool;
    const char* version;
    const char* help_text;
    std::string help_last_line;
    int (*refuse_option)(const char* argument);
};

// "unknown option <argument>\n" on standard error: the middle line of
// either tool's refusal of an unknown option.
void print_unknown_option(const char* argument);

// For COMMAND_HELP, COMMAND_VERSION and COMMAND_UNKNOWN_OPTION: answers the
// line, sets `status` (help and version: 0, or 1 when standard output could
// not be written) and returns true. False for the other forms.
bool answer_common_form(const CommandLine& line, const CommonAnswers& answers, int& status);

// The help as a console of `columns` columns shows it whole: every line
// shorter than that, broken between words, a command's description
// indented to where it starts, or under the command where beside it would
// leave less than half the width; 0 columns: as written. Windows' console
// wraps a line at its last column, so the help is laid out there.
std::string help_laid_out(const std::string& text, size_t columns);

// The option words that may follow a mode word (orvex --list, sivrak):
// --json; --number (the module arguments are module numbers); -C DIR,
// --output DIR and --output=DIR (where extracted files go); and "--",
// which ends them. The first other word is the first operand, whatever it
// begins with, so that a name such as "-x" is still a name.
struct ModeOptions {
    bool json = false;
    bool by_number = false;
    const char* folder = nullptr;
    int first_operand = 0;    // index into argv
    bool missing_value = false;  // -C or --output as the last word
};

// Reads the option words of argv[first] onwards.
ModeOptions read_mode_options(int argc, char** argv, int first);
