#include "command_line.h"

#include <cstdio>
#include <cstring>

#include "report_output.h"

bool is_word(const char* argument, const char* word) { return strcmp(argument, word) == 0; }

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

bool answer_common_form(const CommandLine& line, const CommonAnswers& answers, int& status)
{
    switch (line.form) {
    case COMMAND_HELP:
        fputs(answers.help_text, stdout);
        fputs(answers.help_last_line.c_str(), stdout);
        status = finish_output(stdout, 0);
        return true;
    case COMMAND_VERSION:
        printf("%s %s\n", answers.tool, answers.version);
        status = finish_output(stdout, 0);
        return true;
    case COMMAND_UNKNOWN_OPTION: status = answers.refuse_option(line.arguments[1]); return true;
    case COMMAND_TOOL_OPTION:
    case COMMAND_NAMES: break;
    }
    return false;
}
