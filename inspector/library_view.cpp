#include "library_view.h"

#include <memory>
#include <string>

#include "inspector_run.h"
#include "library_input.h"
#include "library_layout.h"
#include "library_reader.h"
#include "object_record.h"
#include "platform.h"
#include "report_output.h"
#include "report_text.h"

namespace {

struct LibraryReport {
    FILE* in;
    ContentShown shown;  // of the module records' views
    const char* file_name;
    Library library;
    size_t problems_shown;  // of library.problems
    ReportText text;        // the whole report, on its way to the output
};

// The block line of a record that could not be read whole, when at least
// its header bytes were there and they are not the two zero bytes of fill.
void print_block_line(LibraryReport& report, long long block_number, const ObjectRecord& record)
{
    if (record.type != 0 || record.length != 0)
        put_record_block_lines(report.text, block_number, record);
}

// As for a record of an object file. The reader has summed a module's
// records already.
void print_record(LibraryReport& report, long long block_number, const ObjectRecord& record, bool checksum_ok)
{
    put_record_report(report.text, block_number, record, checksum_ok, report.shown);
}

void print_diagnostic(LibraryReport& report, const LibraryProblem& problem)
{
    const std::string text = describe_library_problem(report.library, problem);
    append_formatted(report.text, "\n\nHmm... %s: %s (page %lld, offset %lld).\n", report.file_name, text.c_str(),
                     problem.offset / page_size, problem.offset % page_size);
}

bool is_checksum_problem(LibraryProblemCode code)
{
    return code == LIB_HEADER_CHECKSUM || code == LIB_DIRECTORY_CHECKSUM || code == LIB_MODULE_RECORD_CHECKSUM;
}

// What the reader has found since the last call; a checksum that does not
// hold is already shown as NG.
void print_new_problems(LibraryReport& report)
{
    const std::vector<LibraryProblem>& problems = report.library.problems;
    for (; report.problems_shown < problems.size(); ++report.problems_shown) {
        const LibraryProblem& problem = problems[report.problems_shown];
        if (!is_checksum_problem(problem.code))
            print_diagnostic(report, problem);
    }
}

// `count` bytes of a header field, each unprintable byte as '.'.
std::string shown_bytes(const uint8_t* bytes, int count)
{
    return shown_name(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count)));
}

bool print_header(LibraryReport& report)
{
    append_formatted(report.text, "\n\n== LIBRARY HEADER: page 0\n");
    const bool decoded = read_library_header(report.in, report.library);
    const LibraryHeader& header = report.library.header;
    ObjectRecord record{};
    if (header.length >= record_header_size) {
        record.type = header.type;
        record.length = header.length;
        for (int i = 0; i < header.length; ++i)
            record.bytes[i] = header.bytes[i];
        print_record(report, 0, record, record_checksum_ok(record));
    }
    if (decoded) {
        append_formatted(report.text, "\n\tTimestamp1       = %s\n",
                         shown_bytes(header.bytes + header_stamp_offset, library_stamp_size).c_str());
        append_formatted(report.text, "\tTimestamp2       = %s\n",
                         shown_bytes(header.bytes + header_second_stamp_offset, library_stamp_size).c_str());
        append_formatted(report.text, "\tModules          = %d\n", header.module_count);
        append_formatted(report.text, "\tSymbols          = %d\n", header.symbol_count);
        append_formatted(report.text, "\tSymbol dir page  = %d\n", header.symbol_directory_page);
        append_formatted(report.text, "\tTool identifier  = %s\n",
                         shown_bytes(header.bytes + header_identifier_offset, header.identifier_length).c_str());
    }
    print_new_problems(report);
    return decoded;
}

void print_entries(LibraryReport& report, LibraryArea area, size_t from)
{
    const Library& library = report.library;
    if (area == AREA_MODULE_DIRECTORY) {
        for (size_t k = from; k < library.modules.size(); ++k)
            append_formatted(report.text, "\tMODULE #%d\tpage %d\tpages %d\t%s\n", static_cast<int>(k),
                             library.modules[k].first_page, library.modules[k].page_count,
                             shown_name(library_module_name(library, k)).c_str());
    } else {
        for (size_t i = from; i < library.symbols.size(); ++i)
            append_formatted(report.text, "\tSYMBOL #%d\tmodule #%d\t%s\n", static_cast<int>(i),
                             library.symbols[i].module_number, shown_name(library_symbol_name(library, i)).c_str());
    }
}

// Returns the page after the directory, or -1 when it broke.
int32_t print_directory(LibraryReport& report, LibraryArea area, int32_t first_page)
{
    append_formatted(report.text, "\n\n== %s DIRECTORY: from page %d\n",
                     area == AREA_MODULE_DIRECTORY ? "MODULE" : "SYMBOL", first_page);
    Library& library = report.library;
    DirectoryWalk walk = start_directory_walk(library, area, first_page);
    ObjectRecord record;
    long long record_offset = 0;
    for (long long block_number = 0;; ++block_number) {
        const size_t entries_before = area == AREA_MODULE_DIRECTORY ? library.modules.size() : library.symbols.size();
        const DirectoryStep step = next_directory_record(report.in, library, walk, record, record_offset);
        if (step == DIRECTORY_DONE)
            break;
        if (step == DIRECTORY_BROKEN) {
            print_block_line(report, block_number, record);
            print_new_problems(report);
            return -1;
        }
        print_record(report, block_number, record, record_checksum_ok(record));
        print_entries(report, area, entries_before);
        print_new_problems(report);
    }
    const int32_t next_page = finish_directory_walk(report.in, library, walk);
    print_new_problems(report);
    return next_page;
}

void print_module(LibraryReport& report, BodiesCheck& bodies, size_t module)
{
    Library& library = report.library;
    ModuleCheck check;
    const bool walked = start_module_check(library, bodies, module, check);
    // Pages before the module that no area holds.
    print_new_problems(report);
    const LibraryModule& row = library.modules[module];
    append_formatted(report.text, "\n\n== MODULE #%d %s: page %d, page count %d\n", static_cast<int>(module),
                     shown_name(library_module_name(library, module)).c_str(), row.first_page,
                     row.page_count);
    if (!walked)
        return;  // the structure check has said why
    ObjectRecord record;
    long long record_offset = 0;
    long long block_number = 0;
    ModuleStep step;
    while ((step = next_checked_record(report.in, library, check, record, record_offset)) == MODULE_RECORD) {
        print_record(report, block_number, record, check.checksum_ok);
        print_new_problems(report);
        ++block_number;
    }
    if (step == MODULE_CUT_SHORT)
        print_block_line(report, block_number, record);
    finish_module_check(report.in, library, bodies, check, step);
    print_new_problems(report);
}

}  // namespace

int inspect_library(FILE* in, const char* file_name, FILE* out)
{
    // Large: it holds the directories (bounded by the reader).
    auto report = std::make_unique<LibraryReport>();
    report->in = in;
    report->shown = content_shown_on(out);
    report->file_name = file_name;
    report->problems_shown = 0;
    start_report_text(report->text, out);
    append_formatted(report->text, "\nLIB file -> %s\n", file_name);
    // A copy cut at the limit has no length of the input's to show.
    if (library_input_cut(in))
        append_formatted(report->text, "filesize  = more than %lld bytes\n",
                         static_cast<long long>(max_library_pages) * page_size);
    else
        append_formatted(report->text, "filesize  = %lld bytes\n", recorded_size(in));
    Library& library = report->library;
    start_library(in, library);
    print_new_problems(*report);
    if (print_header(*report)) {
        const int32_t module_end = print_directory(*report, AREA_MODULE_DIRECTORY, 1);
        const int32_t symbol_page = symbol_directory_page_after(library, module_end);
        print_new_problems(*report);
        const int32_t symbol_end = print_directory(*report, AREA_SYMBOL_DIRECTORY, symbol_page);
        if (module_end >= 0 && symbol_end >= 0) {
            library.directories_read = true;
            library.bodies_page = symbol_end;
            check_library_structure(library);
            print_new_problems(*report);
            BodiesCheck bodies;
            start_bodies_check(library, bodies);
            for (size_t k = 0; k < library.modules.size(); ++k)
                print_module(*report, bodies, k);
            finish_bodies_check(library, bodies);
            print_new_problems(*report);
        }
    }
    flush_report_text(report->text);
    // The same verdict as orvex --check: it runs the same steps.
    return finish_output(out, library.problem_count == 0 ? 0 : 1);
}

namespace {

void print_cannot_open(const char* name, int) { fprintf(stderr, "can't open %s \n", name); }

}  // namespace

int run_sivrak_library(const char* file_name)
{
    print_sivrak_title();
    return with_library_input(file_name, print_cannot_open,
                              [file_name](FILE* in) { return inspect_library(in, file_name, stdout); });
}
