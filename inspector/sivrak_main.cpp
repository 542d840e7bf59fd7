// sivrak: shows an object module file record by record, a library file page
// by page (--library), or the object file on standard input (-).
#include <cstdio>
#include <cstring>

#include "inspector_run.h"
#include "library_view.h"
#include "platform.h"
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
    "\tsivrak --library LIBFILE   a library file page by page: header, directories, modules\n"
    "\tsivrak --help              show this text\n"
    "\tsivrak --version           show the version\n"
    "\n";

bool is_word(const char* argument, const char* word) { return strcmp(argument, word) == 0; }

}  // namespace

int main(int argc, char** argv)
{
    route_console_output();
    // Every record's text and view goes through this stream: a large buffer
    // gathers them into few system calls.
    static char stdout_buffer[64 * 1024];
    setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
    char** arguments = program_arguments(argc, argv);
    // The option words are read only as the first argument; any other
    // command line is read as it always was.
    if (argc >= 2) {
        const char* first = arguments[1];
        if (is_word(first, "--help")) {
            fputs(help_text, stdout);
            printf("Exit status 0 when the file was read to its end, 1 otherwise. See %s.\n",
                   manual_page("sivrak", 1).c_str());
            return finish_output(stdout, 0);
        }
        if (is_word(first, "--version")) {
            printf("sivrak %s\n", SIVRAK_VERSION);
            return finish_output(stdout, 0);
        }
        if (is_word(first, "--library")) {
            if (argc != 3) {
                fputs("usage:\n\tsivrak --library LIBFILE\n", stderr);
                return 1;
            }
            return run_sivrak_library(arguments[2]);
        }
        if (argc == 2 && is_word(first, "-"))
            return run_sivrak_stdin();
    }
    return run_sivrak(argc, arguments);
}
