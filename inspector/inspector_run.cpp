#include "inspector_run.h"

#include "block_lines.h"
#include "input_file.h"
#include "object_record.h"
#include "platform.h"
#include "record_dump.h"
#include "record_views.h"
#include "report_output.h"
#include "stream_buffers.h"

int inspect_records(FILE* in, const char* file_name, FILE* out)
{
    return inspect_records_of_size(in, file_name, recorded_size(in), out);
}

int inspect_records_of_size(FILE* in, const char* file_name, long long size, FILE* out)
{
    fprintf(out, "\nOBJ file -> %s\n", file_name);
    fprintf(out, "filesize  = %lld bytes\n", size);

    // Asked once: the views write for every record.
    const ContentShown shown = content_shown_on(out);
    ObjectRecord record;
    // One record's text up to the end of its dump, written whole; its view
    // follows through the same stream.
    char text[block_lines_max_size + checksum_line_size + dump_max_size];
    // 64 bits: a file of 4 GiB holds more than 2^31 two-byte records, and a
    // 32-bit number would overflow there.
    for (long long block_number = 0;; ++block_number) {
        const RecordReadResult result = read_record(in, record);
        if (result == RECORD_END)
            break;
        char* end = put_block_lines(text, block_number, record);
        if (result == RECORD_CUT_SHORT) {
            fwrite(text, 1, size_t(end - text), out);
            fprintf(out, "\n\nHmm... %s maybe truncated or crashed. Otherwise, unknown type.\n", file_name);
            return finish_output(out, 1);
        }
        end = put_checksum_line(end, record_checksum_ok(record));
        end = put_record_dump(end, record);
        fwrite(text, 1, size_t(end - text), out);
        print_record_view(record, shown, out);
    }
    return finish_output(out, 0);
}

void print_sivrak_title()
{
    fputs("Sivrak\n", stdout);
    // stdout is fully buffered; on a console the title must still come
    // before the banner's body on stderr.
    fflush(stdout);
    fputs("object module file inspector\n", stderr);
}

int run_sivrak_stdin()
{
    print_sivrak_title();
    FILE* in = open_standard_input();
    if (!in) {
        fprintf(stderr, "can't open %s \n", "-");
        return finish_output(stdout, 1);
    }
    give_inspected_file_buffer(in);
    // Standard input has no size of its own to show, even when it is a file.
    return inspect_records_of_size(in, "-", 0, stdout);
}

namespace {

void print_sivrak_usage() { fputs("usage:\n\tsivrak filename\n", stderr); }

}  // namespace

int run_sivrak(int argc, char** argv)
{
    print_sivrak_title();
    if (argc != 2) {
        print_sivrak_usage();
        return finish_output(stdout, 1);
    }
    const char* file_name = argv[1];
    FILE* in = open_input_file(file_name);
    if (!in) {
        fprintf(stderr, "can't open %s \n", file_name);
        return finish_output(stdout, 1);
    }
    // Two reads per record: a large buffer keeps them from each reaching
    // the system.
    give_inspected_file_buffer(in);
    const int status = inspect_records(in, file_name, stdout);
    fclose(in);
    return status;
}

int refuse_sivrak_option(const char* argument)
{
    print_sivrak_title();
    print_unknown_option(argument);
    print_sivrak_usage();
    return finish_output(stdout, 1);
}
