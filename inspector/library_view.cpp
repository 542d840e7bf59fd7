#include "library_view.h"

#include <memory>
#include <string>

#include "inspector_run.h"
#include "library_input.h"
#include "library_layout.h"
#include "library_reader.h"
#include "object_record.h"
#include "report_output.h"
#include "report_text.h"

namespace {

// The report follows the reader's steps and shows each as it is taken.
struct LibraryReport final : LibraryReadObserver {
    ContentShown shown;  // of the module records' views
    const char* file_name;
    Library library;
    size_t problems_shown;  // of library.problems
    size_t entries_shown;   // of the directory being walked
    LibraryArea area;       // of the directory being walked
    long long block_number;  // of the next record in the directory or module
    ReportText text;         // the whole report, on its way to the output

    void library_started() override;
    void header_read(bool decoded) override;
    void directory_starts(LibraryArea area, int32_t first_page) override;
    void directory_record(DirectoryStep step, const ObjectRecord& record) override;
    void module_starts(size_t module, bool walked) override;
    void module_record(const ObjectRecord& record, bool checksum_ok) override;
    void module_ends(ModuleStep last_step, const ObjectRecord& record) override;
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

void print_header(LibraryReport& report, bool decoded)
{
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

}  // namespace

void LibraryReport::library_started()
{
    // A copy cut at the limit has no length of the input's to show.
    if (library.input_cut)
        append_formatted(text, "filesize  = more than %lld bytes\n", static_cast<long long>(max_library_pages) * page_size);
    else
        append_formatted(text, "filesize  = %lld bytes\n", library.file_size);
    print_new_problems(*this);
    append_formatted(text, "\n\n== LIBRARY HEADER: page 0\n");
}

void LibraryReport::header_read(bool decoded)
{
    print_header(*this, decoded);
    print_new_problems(*this);
}

void LibraryReport::directory_starts(LibraryArea walked_area, int32_t first_page)
{
    // The symbol directory's page may have a problem of its own.
    print_new_problems(*this);
    append_formatted(text, "\n\n== %s DIRECTORY: from page %d\n",
                     walked_area == AREA_MODULE_DIRECTORY ? "MODULE" : "SYMBOL", first_page);
    area = walked_area;
    entries_shown = 0;
    block_number = 0;
}

void LibraryReport::directory_record(DirectoryStep step, const ObjectRecord& record)
{
    if (step == DIRECTORY_BROKEN) {
        print_block_line(*this, block_number, record);
    } else {
        print_record(*this, block_number, record, record_checksum_ok(record));
        print_entries(*this, area, entries_shown);
        entries_shown = area == AREA_MODULE_DIRECTORY ? library.modules.size() : library.symbols.size();
    }
    print_new_problems(*this);
    ++block_number;
}

void LibraryReport::module_starts(size_t module, bool /*walked*/)
{
    // Pages before the module that no area holds; for a module not walked,
    // the structure check has said why.
    print_new_problems(*this);
    const LibraryModule& row = library.modules[module];
    append_formatted(text, "\n\n== MODULE #%d %s: page %d, page count %d\n", static_cast<int>(module),
                     shown_name(library_module_name(library, module)).c_str(), row.first_page, row.page_count);
    block_number = 0;
}

void LibraryReport::module_record(const ObjectRecord& record, bool checksum_ok)
{
    print_record(*this, block_number, record, checksum_ok);
    print_new_problems(*this);
    ++block_number;
}

void LibraryReport::module_ends(ModuleStep last_step, const ObjectRecord& record)
{
    if (last_step == MODULE_CUT_SHORT)
        print_block_line(*this, block_number, record);
    print_new_problems(*this);
}

int inspect_library(FILE* in, const char* file_name, FILE* out)
{
    // Large: it holds the directories (bounded by the reader).
    auto report = std::make_unique<LibraryReport>();
    report->shown = content_shown_on(out);
    report->file_name = file_name;
    report->problems_shown = 0;
    start_report_text(report->text, out);
    append_formatted(report->text, "\nLIB file -> %s\n", file_name);
    Library& library = report->library;
    if (read_library(in, library, report.get()))
        check_library_bodies(in, library, report.get());
    print_new_problems(*report);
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
