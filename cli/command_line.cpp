#include "command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform.h"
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

namespace {

// The column after `text` when it starts at column `column` (a tab to the
// next multiple of 8).
size_t column_after(const std::string& text, size_t column)
{
    for (char c : text)
        column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
    return column;
}

// One line of the help in lines shorter than `columns`: a line that is
// longer is broken between words, its later lines indented to where its
// description starts (after the line's last run of two spaces, such as
// "orvex --list LIBFILE      list the modules"), or not at all. `below`
// puts every description on a line of its own under its command. A word
// longer than the room stays whole on a line of its own.
std::string laid_out_line(const std::string& line, size_t columns, bool below)
{
    const size_t gap = line.rfind("  ");
    if (column_after(line, 0) < columns && !(below && gap != std::string::npos))
        return line + "\n";
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    std::string head = line.substr(0, start);
    if (gap != std::string::npos && gap > start) {
        start = line.find_first_not_of(' ', gap);
        head = line.substr(0, start);
    }
    size_t indent = column_after(head, 0);
    if (below && gap != std::string::npos) {
        // Too little room beside the commands: the description below them.
        head = line.substr(0, line.find_last_not_of(' ', gap) + 1) + "\n" + std::string(16, ' ');
        indent = 16;
    }
    std::string result = head;
    size_t column = column_after(head.substr(head.rfind('\n') == std::string::npos ? 0 : head.rfind('\n') + 1), 0);
    bool line_empty = true;
    for (size_t at = start; at < line.size();) {
        const size_t end = std::min(line.find(' ', at), line.size());
        const std::string word = line.substr(at, end - at);
        at = end + 1;
        if (word.empty())
            continue;
        if (!line_empty && column + 1 + word.size() >= columns) {
            result += "\n" + std::string(indent, ' ');
            column = indent;
            line_empty = true;
        }
        if (!line_empty) {
            result += ' ';
            ++column;
        }
        result += word;
        column += word.size();
        line_empty = false;
    }
    return result + "\n";
}

}  // namespace

std::string help_laid_out(const std::string& text, size_t columns)
{
    if (columns == 0)
        return text;
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // Where a description beside its command would have less than half
    // the width, every description goes under its command, alike.
    bool below = false;
    for (const std::string& line : lines) {
        const size_t gap = line.rfind("  ");
        if (gap != std::string::npos && column_after(line, 0) >= columns &&
            column_after(line.substr(0, line.find_first_not_of(' ', gap)), 0) * 2 > columns)
            below = true;
    }
    std::string result;
    for (const std::string& line : lines)
        result += laid_out_line(line, columns, below);
    return result;
}

void print_unknown_option(const char* argument)
{
    fprintf(stderr, "unknown option %s\n", argument);
}

bool answer_common_form(const CommandLine& line, const CommonAnswers& answers, int& status)
{
    switch (line.form) {
    case COMMAND_HELP:
        fputs(help_laid_out(answers.help_text + answers.help_last_line, static_cast<size_t>(help_columns)).c_str(),
              stdout);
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

ModeOptions read_mode_options(int argc, char** argv, int first)
{
    ModeOptions options;
    int at = first;
    for (; at < argc; ++at) {
        const char* word = argv[at];
        if (is_word(word, "--")) {
            ++at;
            break;
        }
        if (is_word(word, "--json")) {
            options.json = true;
        } else if (is_word(word, "--number")) {
            options.by_number = true;
        } else if (is_word(word, "-C") || is_word(word, "--output")) {
            if (at + 1 == argc) {
                options.missing_value = true;
                ++at;
                break;
            }
            options.folder = argv[++at];
        } else if (strncmp(word, "--output=", 9) == 0) {
            options.folder = word + 9;
        } else {
            break;
        }
    }
    options.first_operand = at;
    return options;
}
