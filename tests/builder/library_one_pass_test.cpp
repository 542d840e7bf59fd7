// The library written in one pass: its plan of the pages, its bytes against
// those of the staged build from the same object files, and the object
// files that change between the scan and the copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "builder_tables.h"
#include "library_one_pass.h"
#include "library_staging.h"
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

// A module of `size` bytes of whole records: its header, one export and
// filler records of 255 bytes, the last one shorter. The cases' tables
// are made before any test runs, so a size that no records make stops the
// whole program.
Bytes module_of_size(const std::string& name, size_t size)
{
    Bytes file = object_module(name, {name + "_entry"});
    while (file.size() < size) {
        const size_t rest = size - file.size();
        // No record is shorter than 3 bytes: a short rest shortens the record before.
        const size_t record_size = rest <= 255 ? rest : rest - 255 >= 3 ? 255 : rest - 3;
        if (record_size < 3) throw std::logic_error("no module of " + std::to_string(size) + " bytes");
        file = file + record(0x06, Bytes(record_size - 3, static_cast<uint8_t>(size)));
    }
    if (file.size() != size) throw std::logic_error("no module of " + std::to_string(size) + " bytes");
    return file;
}

class OnePass : public ::testing::Test {
protected:
    void SetUp() override { reset_builder_tables(); }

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

    OnePassResult write_one_pass(Bytes& library)
    {
        LibraryPlan plan{};
        EXPECT_TRUE(plan_library(plan));
        FILE* out = open_temporary_file();
        EXPECT_NE(out, nullptr);
        const OnePassResult result = write_library_in_one_pass(out, plan);
        EXPECT_EQ(fflush(out), 0);
        library = contents_of(out);
        fclose(out);
        if (result == ONE_PASS_OK) {
            EXPECT_EQ(library.size(), size_t(256 + plan.module_directory_size + plan.symbol_directory_size) +
                                          size_t(plan.body_pages) * 256);
        }
        return result;
    }

    // Last: its copy buffer is string_pool, which holds every name.
    Bytes staged_library()
    {
        StagedParts parts{};
        EXPECT_EQ(stage_library_parts(parts), STAGING_OK);
        FILE* out = open_temporary_file();
        EXPECT_NE(out, nullptr);
        EXPECT_EQ(write_library_parts(out, parts), LIBRARY_OK);
        EXPECT_EQ(fflush(out), 0);
        close_staged_parts(parts);
        const Bytes bytes = contents_of(out);
        fclose(out);
        return bytes;
    }

    const PrivateFolder folder;
    std::list<std::string> paths;  // a list: the module table points into it
};

struct InputSet {
    const char* name;  // of the test case
    std::vector<Bytes> objects;
};

void PrintTo(const InputSet& c, std::ostream* os) { *os << c.name; }

class SameAsStaged : public OnePass, public ::testing::WithParamInterface<InputSet> {};

TEST_P(SameAsStaged, ByteForByte)
{
    scan(GetParam().objects);
    Bytes one_pass;
    ASSERT_EQ(write_one_pass(one_pass), ONE_PASS_OK);
    EXPECT_EQ(one_pass, staged_library());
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
    Inputs, SameAsStaged,
    ::testing::Values(
        InputSet{"one_module", {module_of_size("ONE", 100)}},
        InputSet{"pages_of_512_and_513_bytes", {module_of_size("B", 513), module_of_size("A", 512)}},
        InputSet{"stray_byte_after_a_whole_page", {module_of_size("S", 256) + Bytes{0x7E}, module_of_size("T", 120)}},
        InputSet{"stray_byte_inside_a_page", {module_of_size("S", 300) + Bytes{0x00}, module_of_size("R", 130)}},
        InputSet{"equal_module_names", {module_of_size("SAME", 700), module_of_size("SAME", 90),
                                        module_of_size("OTHER", 256)}},
        InputSet{"directories_of_many_pages", many_long_names()}),
    [](const ::testing::TestParamInfo<InputSet>& row) { return std::string(row.param.name); });

// The second object file in module order is changed on disk after the scan.
struct Change {
    const char* name;  // of the test case
    Bytes scanned;
    enum { REWRITTEN, REMOVED, NOW_A_FOLDER } becomes;
    Bytes rewritten;
    OnePassResult expected;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ChangedBeforeTheCopy : public OnePass, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedBeforeTheCopy, IsCaughtOrCopiedAsTheStagingCopiesIt)
{
    const Change& c = GetParam();
    scan({module_of_size("A", 300), c.scanned});
    ASSERT_EQ(module_order[1], 1);
    const std::string& path = paths.back();
    std::filesystem::remove(path);
    if (c.becomes == Change::NOW_A_FOLDER) {
        ASSERT_TRUE(std::filesystem::create_directory(path));
    } else if (c.becomes == Change::REWRITTEN) {
        ASSERT_TRUE(write_file_bytes(path, c.rewritten));
    }
    Bytes one_pass;
    EXPECT_EQ(write_one_pass(one_pass), c.expected);
    // What the one pass takes, the staging takes alike.
    if (c.expected == ONE_PASS_OK) {
        EXPECT_EQ(one_pass, staged_library());
    }
}

const Bytes whole_page = module_of_size("B", 256);
const Bytes page_and_more = module_of_size("B", 257);

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedBeforeTheCopy,
    ::testing::Values(
        Change{"unchanged", page_and_more, Change::REWRITTEN, page_and_more, ONE_PASS_OK},
        Change{"a stray byte on its last page", page_and_more, Change::REWRITTEN, page_and_more + Bytes{0x01},
               ONE_PASS_OK},
        // The staging takes it, on a page more than planned.
        Change{"a stray byte on a page of its own", whole_page, Change::REWRITTEN, whole_page + Bytes{0x01},
               ONE_PASS_OBJECT_DIFFERS},
        Change{"its stray byte after a whole page gone", whole_page + Bytes{0x01}, Change::REWRITTEN, whole_page,
               ONE_PASS_OBJECT_DIFFERS},
        Change{"two stray bytes", page_and_more, Change::REWRITTEN, page_and_more + Bytes{0x01, 0x02},
               ONE_PASS_OBJECT_DIFFERS},
        Change{"grown by a record", page_and_more, Change::REWRITTEN, page_and_more + record(0x06, {}),
               ONE_PASS_OBJECT_DIFFERS},
        Change{"grown by many pages", page_and_more, Change::REWRITTEN, page_and_more + module_of_size("X", 90000),
               ONE_PASS_OBJECT_DIFFERS},
        Change{"one byte short", page_and_more, Change::REWRITTEN, Bytes(page_and_more.begin(), page_and_more.end() - 1),
               ONE_PASS_OBJECT_DIFFERS},
        Change{"emptied", page_and_more, Change::REWRITTEN, {}, ONE_PASS_OBJECT_DIFFERS},
        Change{"now a folder", page_and_more, Change::NOW_A_FOLDER, {}, ONE_PASS_OBJECT_DIFFERS},
        Change{"gone", page_and_more, Change::REMOVED, {}, ONE_PASS_OBJECT_DIFFERS}),
    [](const ::testing::TestParamInfo<Change>& row) {
        std::string name = row.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST_F(OnePass, FailedWriteIsReported)
{
    FILE* full = fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    setvbuf(full, nullptr, _IONBF, 0);
    scan({module_of_size("A", 300)});
    LibraryPlan plan{};
    ASSERT_TRUE(plan_library(plan));
    EXPECT_EQ(write_library_in_one_pass(full, plan), ONE_PASS_WRITE_FAILED);
    fclose(full);
}

// With the header page and one page for each directory, 65533 pages of
// bodies make the largest library; the plan leaves a larger one to the
// staging, which says so.
TEST_F(OnePass, PlanKeepsToThePageLimit)
{
    struct Row {
        int32_t byte_size;
        bool stray_byte_page;
        bool planned;
    };
    const Row rows[] = {
        {65533 * 256, false, true},
        {65532 * 256, true, true},
        {65533 * 256, true, false},
        {65533 * 256 + 1, false, false},
        {INT32_MAX, false, false},
    };
    for (const Row& row : rows) {
        reset_builder_tables();
        module_count = 1;
        module_table[0] = {"big.obj", "BIG", 0, 1, row.byte_size, 0, row.stray_byte_page};
        symbol_count = 1;
        symbol_table[0].name = "big";
        LibraryPlan plan{};
        EXPECT_EQ(plan_library(plan), row.planned) << row.byte_size << (row.stray_byte_page ? " and a page" : "");
        if (row.planned) {
            EXPECT_EQ(plan.body_pages, 65533);
            EXPECT_EQ(plan.module_directory_size, 256);
            EXPECT_EQ(plan.symbol_directory_size, 256);
        }
    }
}

}  // namespace
