#include "command_line.h"

#include <cstdio>
#include <cstring>

#include "report_output.h"

namespace {

bool is_word(const char* argument, const char* word) { return strcmp(argument, word) == 0; }

}  // namespace

CommandLine read_command_line(int argc, char** argv, bool (*is_tool_option)(const char* argument))
{
    CommandLine line{COMMAND_NAMES, argc, argv};
    if (argc < 2)
        return line;
    const char* first = argv[1];
    if (is_word(first, "-h") || is_word(first, "--help"))
        line.form = COMMAND_HELP;
    else if (is_word(first, "-V") || is_word(first, "--version"))
        line.form = COMMAND_VERSION;
    else if (is_word(first, "--")) {
        // The "--" takes the place of the program's name: the names follow.
        line.count = argc - 1;
        line.arguments = argv + 1;
    } else if (is_tool_option(first))
        line.form = COMMAND_TOOL_OPTION;
    else if (first[0] == '-' && first[1] != '\0')
        line.form = COMMAND_UNKNOWN_OPTION;
    return line;
}

int print_help(const char* help_text, const std::string& last_line)
{
    fputs(help_text, stdout);
    fputs(last_line.c_str(), stdout);
    return finish_output(stdout, 0);
}

int print_version(const char* tool, const char* version)
{
    printf("%s %s\n", tool, version);
    return finish_output(stdout, 0);
}
