// The library written in one pass: its plan of the pages, the library read
// back by the tools' reader and held against its object files, and the
// object files that change between the scan and the copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "builder_tables.h"
#include "library_one_pass.h"
#include "library_reader.h"
#include "object_bytes.h"
#include "object_scan.h"
#include "ordering.h"
#include "platform.h"
#include "test_support.h"

namespace {

Bytes contents_of(FILE* file)
{
    Bytes bytes;
    rewind(file);
    for (int c; (c = fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    return bytes;
}

size_t pages_of(size_t size) { return (size + 255) / 256; }

// The bytes up to the end of the last whole record: an object file here is
// whole records and at most one stray byte.
size_t whole_records_size(const Bytes& object)
{
    size_t at = 0;
    while (object.size() - at >= 2 && object[at + 1] >= 2 && object[at + 1] <= object.size() - at) at += object[at + 1];
    return at;
}

// A module of `size` bytes of whole records: its header, one export and
// filler records of 255 bytes, the last one shorter. The cases' tables
// are made before any test runs, so a size that no records make stops the
// whole program.
Bytes module_of_size(const std::string& name, size_t size)
{
    Bytes file = object_module(name, {name + "_entry"});
    file.reserve(size);
    while (file.size() < size) {
        const size_t rest = size - file.size();
        // No record is shorter than 3 bytes: a short rest shortens the record before.
        const size_t record_size = rest <= 255 ? rest : rest - 255 >= 3 ? 255 : rest - 3;
        if (record_size < 3) throw std::logic_error("no module of " + std::to_string(size) + " bytes");
        for (uint8_t byte : record(0x06, Bytes(record_size - 3, static_cast<uint8_t>(size)))) file.push_back(byte);
    }
    if (file.size() != size) throw std::logic_error("no module of " + std::to_string(size) + " bytes");
    return file;
}

class OnePass : public ::testing::Test {
protected:
    void SetUp() override { reset_builder_tables(); }
    void TearDown() override { before_bodies_are_copied = nullptr; }

    // Writes the object files and scans them in this order, then orders
    // the tables as the run does.
    void scan(const std::vector<Bytes>& objects)
    {
        for (size_t i = 0; i < objects.size(); ++i) {
            paths.push_back(folder.file("m" + std::to_string(i) + ".obj"));
            ASSERT_TRUE(write_file_bytes(paths.back(), objects[i]));
            ASSERT_EQ(scan_object(static_cast<int32_t>(i), paths.back().c_str()), SCAN_OK) << "object " << i;
        }
        module_count = static_cast<int32_t>(objects.size());
        order_modules();
        order_symbols();
    }

    // Plans and writes the library into a temporary file, left open in
    // `library` for the caller to close.
    OnePassOutcome write_one_pass(FILE*& library)
    {
        EXPECT_EQ(plan_library(plan), PLAN_OK);
        library = open_temporary_file();
        EXPECT_NE(library, nullptr);
        if (library == nullptr) return {ONE_PASS_WRITE_FAILED, -1};
        const OnePassOutcome outcome = write_library_in_one_pass(library, plan);
        EXPECT_EQ(fflush(library), 0);
        return outcome;
    }

    // The library read back by the tools' reader, which must find no
    // problem in it, bodies included; and against the object files: entry
    // k is the object module_order[k], on the first page after the module
    // before, with the pages of its whole records; its body is the whole
    // object file and zero fill to its page's end, a stray byte and all;
    // the file ends after the last body and is as long as the plan says.
    void expect_library_of(FILE* library_file, const std::vector<Bytes>& objects)
    {
        const Bytes bytes = contents_of(library_file);
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), planned_library_size(plan));
        Library library;
        ASSERT_TRUE(read_library(library_file, library));
        check_library_bodies(library_file, library);
        for (const LibraryProblem& problem : library.problems)
            ADD_FAILURE() << "at " << problem.offset << ": " << describe_library_problem(library, problem);
        EXPECT_EQ(library.problem_count, 0);
        ASSERT_EQ(library.modules.size(), objects.size());
        EXPECT_EQ(library.symbols.size(), objects.size()) << "one export each";
        size_t next_page = static_cast<size_t>(library.bodies_page);
        for (size_t k = 0; k < objects.size(); ++k) {
            const Bytes& object = objects[static_cast<size_t>(module_order[k])];
            const LibraryModule& entry = library.modules[k];
            EXPECT_EQ(entry.first_page, next_page) << "entry " << k;
            EXPECT_EQ(entry.page_count, pages_of(whole_records_size(object))) << "entry " << k;
            const size_t at = next_page * 256;
            next_page += pages_of(object.size());
            ASSERT_LE(next_page * 256, bytes.size()) << "entry " << k;
            EXPECT_TRUE(std::equal(object.begin(), object.end(), bytes.begin() + long(at))) << "body of entry " << k;
            EXPECT_TRUE(std::all_of(bytes.begin() + long(at + object.size()), bytes.begin() + long(next_page * 256),
                                    [](uint8_t b) { return b == 0; }))
                << "fill after entry " << k;
        }
        EXPECT_EQ(next_page * 256, bytes.size());
    }

    const PrivateFolder folder;
    std::list<std::string> paths;  // a list: the module table points into it
    LibraryPlan plan{};
};

struct InputSet {
    const char* name;  // of the test case
    std::vector<Bytes> objects;
};

void PrintTo(const InputSet& c, std::ostream* os) { *os << c.name; }

class ReadsBack : public OnePass, public ::testing::WithParamInterface<InputSet> {};

TEST_P(ReadsBack, AsItsObjectFiles)
{
    scan(GetParam().objects);
    FILE* library = nullptr;
    EXPECT_EQ(write_one_pass(library).result, ONE_PASS_OK);
    ASSERT_NE(library, nullptr);
    expect_library_of(library, GetParam().objects);
    fclose(library);
}

// 140 modules with names of 100 bytes (their symbols' of 106 fill most of
// the string pool), given in reverse name order: both directories take
// more than 60 pages.
std::vector<Bytes> many_long_names()
{
    std::vector<Bytes> objects;
    for (int i = 139; i >= 0; --i) objects.push_back(module_of_size(std::string(97, 'n') + std::to_string(100 + i), 300));
    return objects;
}

INSTANTIATE_TEST_SUITE_P(
    OnePass, ReadsBack,
    ::testing::Values(
        InputSet{"one_module", {module_of_size("ONE", 100)}},
        InputSet{"pages_of_512_and_513_bytes", {module_of_size("B", 513), module_of_size("A", 512)}},
        InputSet{"stray_byte_after_a_whole_page", {module_of_size("S", 256) + Bytes{0x7E}, module_of_size("T", 120)}},
        InputSet{"stray_byte_inside_a_page", {module_of_size("S", 300) + Bytes{0x00}, module_of_size("R", 130)}},
        InputSet{"equal_module_names", {module_of_size("SAME", 700), module_of_size("SAME", 90),
                                        module_of_size("OTHER", 256)}},
        InputSet{"directories_of_many_pages", many_long_names()}),
    [](const ::testing::TestParamInfo<InputSet>& row) { return std::string(row.param.name); });

// With the header page and one page for each directory, 65533 pages of
// bodies make the largest library that 16-bit page numbers address.
TEST_F(OnePass, LargestLibraryReadsBack)
{
    const std::vector<Bytes> objects{module_of_size("BIG", 65533 * 256)};
    scan(objects);
    FILE* library = nullptr;
    EXPECT_EQ(write_one_pass(library).result, ONE_PASS_OK);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(plan.body_pages, 65533);
    expect_library_of(library, objects);
    fclose(library);
}

// An object file is changed on disk after the scan: the copy must not go
// on with bytes that the scan never saw. It is scanned first and copied
// second, so that its module_table index (0) is not its place in module
// order (1).
struct Change {
    const char* name;  // of the test case
    Bytes scanned;
    enum { REWRITTEN, REMOVED, NOW_A_FOLDER } becomes;
    Bytes rewritten;
    OnePassResult expected;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ChangedBeforeTheCopy : public OnePass, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedBeforeTheCopy, IsCaughtByTheCopy)
{
    const Change& c = GetParam();
    const std::vector<Bytes> objects{c.rewritten, module_of_size("A", 300)};
    scan({c.scanned, objects[1]});
    ASSERT_EQ(module_order[1], 0) << "the changed file is copied last";
    const std::string& path = paths.front();
    std::filesystem::remove(path);
    if (c.becomes == Change::NOW_A_FOLDER) {
        ASSERT_TRUE(std::filesystem::create_directory(path));
    } else if (c.becomes == Change::REWRITTEN) {
        ASSERT_TRUE(write_file_bytes(path, c.rewritten));
    }
    FILE* library = nullptr;
    const OnePassOutcome outcome = write_one_pass(library);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(outcome.result, c.expected);
    if (c.expected == ONE_PASS_OK) {
        expect_library_of(library, objects);
    } else {
        EXPECT_EQ(outcome.module, 0);
    }
    fclose(library);
}

const Bytes whole_page = module_of_size("B", 256);
const Bytes page_and_more = module_of_size("B", 257);

// Two bytes of the filler record's body, one up and one down: the same
// length, and a checksum that still holds.
Bytes with_other_bytes(Bytes object)
{
    object.at(100) += 1;
    object.at(101) -= 1;
    return object;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedBeforeTheCopy,
    ::testing::Values(
        Change{"unchanged", page_and_more, Change::REWRITTEN, page_and_more, ONE_PASS_OK},
        Change{"unchanged with a stray byte", whole_page + Bytes{0x01}, Change::REWRITTEN, whole_page + Bytes{0x01},
               ONE_PASS_OK},
        Change{"the same length, other bytes", page_and_more, Change::REWRITTEN, with_other_bytes(page_and_more),
               ONE_PASS_OBJECT_CHANGED},
        Change{"its stray byte another", whole_page + Bytes{0x01}, Change::REWRITTEN, whole_page + Bytes{0x02},
               ONE_PASS_OBJECT_CHANGED},
        // A zero byte, which the fill after the body would have looked like.
        Change{"a stray byte on its last page", page_and_more, Change::REWRITTEN, page_and_more + Bytes{0x00},
               ONE_PASS_OBJECT_CHANGED},
        Change{"a stray byte on a page of its own", whole_page, Change::REWRITTEN, whole_page + Bytes{0x01},
               ONE_PASS_OBJECT_CHANGED},
        Change{"its stray byte after a whole page gone", whole_page + Bytes{0x01}, Change::REWRITTEN, whole_page,
               ONE_PASS_OBJECT_CHANGED},
        Change{"two stray bytes", page_and_more, Change::REWRITTEN, page_and_more + Bytes{0x01, 0x02},
               ONE_PASS_OBJECT_CHANGED},
        Change{"grown by a record", page_and_more, Change::REWRITTEN, page_and_more + record(0x06, {}),
               ONE_PASS_OBJECT_CHANGED},
        Change{"grown by many pages", page_and_more, Change::REWRITTEN, page_and_more + module_of_size("X", 90000),
               ONE_PASS_OBJECT_CHANGED},
        Change{"one byte short", page_and_more, Change::REWRITTEN, Bytes(page_and_more.begin(), page_and_more.end() - 1),
               ONE_PASS_OBJECT_CHANGED},
        Change{"last record cut off", page_and_more, Change::REWRITTEN,
               Bytes(page_and_more.begin(), page_and_more.begin() + 52), ONE_PASS_OBJECT_CHANGED},
        Change{"emptied", page_and_more, Change::REWRITTEN, {}, ONE_PASS_OBJECT_CHANGED},
        Change{"now a folder", page_and_more, Change::NOW_A_FOLDER, {}, ONE_PASS_OBJECT_CHANGED},
        Change{"gone", page_and_more, Change::REMOVED, {}, ONE_PASS_OBJECT_CANNOT_OPEN}),
    [](const ::testing::TestParamInfo<Change>& row) {
        std::string name = row.param.name;
        for (char& c : name)
            if (c == ' ' || c == ',') c = '_';
        return name;
    });

// The library's stream, and a file that it is reopened on for reading only
// once the directories are written, so that every body write fails.
FILE* library_in_progress = nullptr;
std::string read_only_path;

void refuse_writes_from_here()
{
    // freopen closes the stream whatever its result: the writer must not go on.
    if (freopen(read_only_path.c_str(), "rb", library_in_progress) == nullptr) std::abort();
    setvbuf(library_in_progress, nullptr, _IONBF, 0);
}

TEST_F(OnePass, FailedWritesAreReported)
{
    // A whole page: no fill after the body, whose own write must fail.
    scan({module_of_size("A", 256)});
    ASSERT_EQ(plan_library(plan), PLAN_OK);

    FILE* refusing = refusing_stream(folder.file("refusing"));
    ASSERT_NE(refusing, nullptr);
    EXPECT_EQ(write_library_in_one_pass(refusing, plan).result, ONE_PASS_WRITE_FAILED);
    fclose(refusing);

    // A body's write.
    read_only_path = folder.file("refusing");
    library_in_progress = fopen(folder.file("library").c_str(), "wb");
    ASSERT_NE(library_in_progress, nullptr);
    before_bodies_are_copied = refuse_writes_from_here;
    EXPECT_EQ(write_library_in_one_pass(library_in_progress, plan).result, ONE_PASS_WRITE_FAILED);
    fclose(library_in_progress);
}

// With the header page and one page for each directory, 65533 pages of
// bodies make the largest library; the plan refuses a larger one, the
// pages of both directories counted in.
TEST_F(OnePass, PlanKeepsToThePageLimit)
{
    struct Row {
        const char* what;
        int32_t byte_size;
        int64_t content_length;
        int symbols;
        int symbol_name_length;
        PlanResult expected;
        int32_t symbol_pages;  // of a plan that holds
    };
    const Row rows[] = {
        {"the largest", 65533 * 256, 65533 * 256, 1, 3, PLAN_OK, 1},
        {"a stray byte on a page of its own", 65532 * 256, 65532 * 256 + 1, 1, 3, PLAN_OK, 1},
        {"a stray byte on a page past the limit", 65533 * 256, 65533 * 256 + 1, 1, 3, PLAN_TOO_LARGE, 0},
        {"a byte past the limit", 65533 * 256 + 1, 65533 * 256 + 1, 1, 3, PLAN_TOO_LARGE, 0},
        {"the largest size", INT32_MAX, INT32_MAX, 1, 3, PLAN_TOO_LARGE, 0},
        {"past 32 bits", INT32_MAX, int64_t(1) << 33, 1, 3, PLAN_TOO_LARGE, 0},
        // 3 + 123 bytes an entry: the symbol directory takes 2 pages.
        {"a symbol directory of 2 pages", 65533 * 256, 65533 * 256, 3, 123, PLAN_TOO_LARGE, 0},
        {"a symbol directory of 2 pages, a body page fewer", 65532 * 256, 65532 * 256, 3, 123, PLAN_OK, 2},
        {"a symbol that no record holds", 256, 256, 1, 250, PLAN_ENTRY_FITS_NO_RECORD, 0},
    };
    for (const Row& row : rows) {
        reset_builder_tables();
        const std::vector<std::string> names(size_t(row.symbols), std::string(size_t(row.symbol_name_length), 's'));
        module_count = 1;
        module_table[0].path = "big.obj";
        module_table[0].name = "BIG";
        module_table[0].export_count = row.symbols;
        module_table[0].byte_size = row.byte_size;
        module_table[0].content_length = row.content_length;
        symbol_count = row.symbols;
        for (int32_t s = 0; s < row.symbols; ++s) {
            symbol_table[s].name = names[size_t(s)].c_str();
            symbol_order[s] = s;
        }
        LibraryPlan row_plan{};
        EXPECT_EQ(plan_library(row_plan), row.expected) << row.what;
        if (row.expected == PLAN_OK) {
            EXPECT_EQ(row_plan.module_directory_size, 256) << row.what;
            EXPECT_EQ(row_plan.symbol_directory_size, row.symbol_pages * 256) << row.what;
            EXPECT_EQ(row_plan.body_pages, 65534 - row.symbol_pages) << row.what;
            EXPECT_EQ(planned_library_size(row_plan), 65536 * 256) << row.what;
        }
    }
}

}  // namespace
