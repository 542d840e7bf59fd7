// sivrak: shows an object module file record by record, a library file page
// by page (--library), or the object file on standard input (-); --json
// gives the records as one JSON document.
#include <cstdio>
#include <cstring>

#include "command_line.h"
#include "inspector_run.h"
#include "library_view.h"
#include "platform.h"
#include "record_json.h"
#include "report_output.h"

namespace {

const char help_text[] =
    "sivrak: shows an object module file record by record: each record's type\n"
    "and length, whether its checksum holds, a dump in hexadecimal and\n"
    "characters, and the export, module header and source records decoded.\n"
    "\n"
    "usage:\n"
    "\tsivrak filename            the report of an object file\n"
    "\tsivrak -                   the same for the object file on standard input\n"
    "\tsivrak --json filename     the records, their checksums and decoded fields as JSON\n"
    "\tsivrak --library LIBFILE   a library file page by page: header, directories, modules\n"
    "\tsivrak --help              show this text\n"
    "\tsivrak --version           show the version\n"
    "\n";

bool is_sivrak_option(const char* argument) { return is_word(argument, "--library") || is_word(argument, "--json"); }

// sivrak --json [--] FILE|-: no title, no banner; standard output holds the
// document alone.
int run_json_form(const CommandLine& line)
{
    const ModeOptions options = read_mode_options(line.count, line.arguments, 1);
    if (options.by_number || options.folder != nullptr || options.missing_value ||
        line.count - options.first_operand != 1) {
        fputs("usage:\n\tsivrak --json [--] filename\n", stderr);
        return 1;
    }
    return run_sivrak_json(line.arguments[options.first_operand]);
}

// A first argument that is no option of sivrak.
int refuse_sivrak_option(const char* argument)
{
    print_sivrak_title();
    print_unknown_option(argument);
    print_sivrak_usage();
    return finish_output(stdout, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_standard_streams();
    route_console_output();
    char** arguments = program_arguments(argc, argv);
    // Options count only as the first argument; any other command line is
    // read as it always was.
    const CommandLine line = read_command_line(argc, arguments, is_sivrak_option);
    // Every report gathers its own text into large pieces (the JSON writer
    // too), which a buffer here would only copy once more: the stream
    // writes them at once.
    setvbuf(stdout, nullptr, _IONBF, 0);
    // To a file or a pipe the report's bytes go as they stand, a field's LF
    // too, which a Windows text stream would give a CR; its lines end in LF
    // there as on every system. A console shows no field's control byte.
    if (!is_terminal(stdout))
        set_binary_mode(stdout);
    const CommonAnswers answers{"sivrak", SIVRAK_VERSION, help_text,
                                "Exit status 0 when the file was read to its end, 1 otherwise. See " +
                                    manual_page("sivrak", 1) + ".\n",
                                refuse_sivrak_option};
    int status = 0;
    if (answer_common_form(line, answers, status))
        return status;
    if (line.form == COMMAND_TOOL_OPTION && is_word(line.arguments[1], "--json"))
        return run_json_form(line);
    if (line.form == COMMAND_TOOL_OPTION) {
        if (line.count != 3) {
            print_sivrak_title();
            fputs("usage:\n\tsivrak --library LIBFILE\n", stderr);
            return finish_output(stdout, 1);
        }
        return run_sivrak_library(line.arguments[2]);
    }
    if (line.count == 2 && is_word(line.arguments[1], "-"))
        return run_sivrak_stdin();
    return run_sivrak(line.count, line.arguments);
}
