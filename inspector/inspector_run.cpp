#include "inspector_run.h"

#include <cstring>

#include "block_lines.h"
#include "checked_io.h"
#include "input_file.h"
#include "object_record.h"
#include "platform.h"
#include "record_block_reader.h"
#include "record_dump.h"
#include "record_views.h"
#include "report_output.h"
#include "report_text.h"

namespace {

// One record's text up to the end of its dump.
constexpr size_t record_text_max_size = block_lines_max_size + checksum_line_size + dump_max_size;

}  // namespace

void put_record_block_lines(ReportText& text, long long block_number, const ObjectRecord& record)
{
    end_report_piece(text, put_block_lines(report_room(text, block_lines_max_size), block_number, record));
}

void put_record_report(ReportText& text, long long block_number, const ObjectRecord& record, bool checksum_ok,
                       ContentShown shown)
{
    char* end = put_block_lines(report_room(text, record_text_max_size), block_number, record);
    end = put_checksum_line(end, checksum_ok);
    end_report_piece(text, put_record_dump(end, record));
    put_record_view(text, record, shown);
}

int inspect_records(FILE* in, const char* file_name, FILE* out)
{
    return inspect_records_of_size(in, file_name, recorded_size(in), out);
}

int inspect_records_of_size(FILE* in, const char* file_name, long long size, FILE* out)
{
    // Asked once: the views write for every record.
    const ContentShown shown = content_shown_on(out);
    // Both held here, not in static storage: a test or a fuzz target calls
    // this many times in one process. Together some 130 KiB of stack.
    RecordBlockReader reader;
    start_record_walk(reader, in);
    ReportText text;
    start_report_text(text, out);
    append_formatted(text, "\nOBJ file -> %s\n", file_name);
    append_formatted(text, "filesize  = %lld bytes\n", size);
    ObjectRecord record;
    // 64 bits: a file of 4 GiB holds more than 2^31 two-byte records, and a
    // 32-bit number would overflow there.
    for (long long block_number = 0;; ++block_number) {
        const RecordReadResult result = next_record(reader, record);
        // What could be read is reported; a failed read is no end of the file.
        if (result != RECORD_WHOLE && reader.read_failed) {
            flush_report_text(text);
            fprintf(stderr, "can't read %s: %s\n", file_name, strerror(reader.read_error));
            return finish_output(out, 1);
        }
        if (result == RECORD_END)
            break;
        if (result == RECORD_CUT_SHORT) {
            put_record_block_lines(text, block_number, record);
            append_formatted(text, "\n\nHmm... %s maybe truncated or crashed. Otherwise, unknown type.\n", file_name);
            flush_report_text(text);
            return finish_output(out, 1);
        }
        put_record_report(text, block_number, record, record_checksum_ok(record), shown);
    }
    flush_report_text(text);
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

namespace {

// Where the record walk over a stream stands, byte by byte: the report
// ends at a record whose length byte is below 2, so no byte after it is
// ever shown, and an endless device or pipe of such bytes (zeros) ends
// there too instead of filling the temporary-file area.
struct WalkPlace {
    long long body_left;  // bytes of the current record after its header
    bool type_read;       // its type byte, and not yet its length byte
};

// The bytes of `bytes` that the walk takes; false when it ends among them.
bool walk_takes(WalkPlace& place, const char* bytes, size_t count, size_t& taken)
{
    for (taken = 0; taken < count;) {
        if (place.body_left > 0) {
            const size_t skipped = place.body_left < static_cast<long long>(count - taken)
                                       ? static_cast<size_t>(place.body_left)
                                       : count - taken;
            taken += skipped;
            place.body_left -= static_cast<long long>(skipped);
            continue;
        }
        const uint8_t byte = static_cast<uint8_t>(bytes[taken++]);
        if (!place.type_read) {
            place.type_read = true;
            continue;
        }
        place.type_read = false;
        if (byte < record_header_size)
            return false;
        place.body_left = byte - record_header_size;
    }
    return true;
}

// Copies the rest of `in` into `out`, up to where the record walk ends,
// and rewinds it; the bytes copied in `size`. False when a read or a write
// failed: a failed read is no end of the input.
bool copy_whole(FILE* in, FILE* out, long long& size)
{
    static char chunk[64 * 1024];
    size = 0;
    WalkPlace place{0, false};
    for (;;) {
        const size_t got = fread(chunk, 1, sizeof chunk, in);
        size_t taken = 0;
        const bool goes_on = walk_takes(place, chunk, got, taken);
        if (!write_bytes(out, chunk, taken))
            return false;
        size += static_cast<long long>(taken);
        if (!goes_on || got < sizeof chunk)
            break;
    }
    return !ferror(in) && flush_stream(out) && seek_to(out, 0, SEEK_SET);
}

}  // namespace

int run_sivrak_stdin()
{
    print_sivrak_title();
    return inspect_standard_input(inspect_records_of_size);
}

int inspect_standard_input(RecordReport report)
{
    FILE* in = open_standard_input();
    if (!in) {
        fprintf(stderr, "can't open %s \n", "-");
        return finish_output(stdout, 1);
    }
    // A file is read where it stands, from where standard input is in it.
    const long long recorded = recorded_size(in);
    if (recorded > 0) {
        const long long at = ftell(in);
        const long long left = at < 0 ? recorded : at < recorded ? recorded - at : 0;
        return report(in, "-", left, stdout);
    }
    // A pipe or a device records no size, and the size line comes first:
    // the bytes are copied into a temporary file, and counted, before the
    // report begins.
    FILE* copy = open_temporary_file();
    long long size = 0;
    if (copy == nullptr || !copy_whole(in, copy, size)) {
        if (copy != nullptr)
            fclose(copy);
        fprintf(stderr, "can't open %s \n", "-");
        return finish_output(stdout, 1);
    }
    const int status = report(copy, "-", size, stdout);
    fclose(copy);  // read only since written: nothing is lost
    return status;
}

void print_sivrak_usage() { fputs("usage:\n\tsivrak filename\n", stderr); }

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
    const int status = inspect_records(in, file_name, stdout);
    fclose(in);
    return status;
}
