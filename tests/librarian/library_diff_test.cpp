// orvex --diff on what --add and --delete cannot make: libraries that the
// suite's orvex builds and a test then changes byte by byte (checksums made
// right again), so that each differs from the original in one field of the
// header or a directory and stays intact. Each change is reported as
// exactly its one line; two libraries whose bytes are equal give none.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "library_diff.h"
#include "library_fixtures.h"
#include "library_layout.h"
#include "library_modes.h"
#include "object_bytes.h"
#include "platform.h"
#include "test_support.h"

namespace {

constexpr size_t page = 256;

// Two modules, both exporting "shared": its two symbol entries differ only
// by their module numbers.
std::vector<Bytes> two_modules()
{
    return {object_module("A", {"a_only", "shared"}), object_module("B", {"shared"})};
}

std::string build_in(const PrivateFolder& folder, const std::string& name, const std::vector<Bytes>& objects)
{
    std::vector<std::filesystem::path> paths;
    for (size_t i = 0; i < objects.size(); ++i) {
        paths.push_back(folder.path() / ("in" + std::to_string(i) + ".obj"));
        EXPECT_TRUE(write_file_bytes(paths.back().string(), objects[i]));
    }
    const std::string library = folder.file(name);
    EXPECT_TRUE(build_library(library, paths));
    return library;
}

DiffSide side_of(const std::string& path, std::string& said)
{
    DiffSide side;
    side.name = path;
    FILE* stream = open_file(path.c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    CapturedOutput err;
    read_diff_side(stream, side, err.stream());
    fclose(stream);
    said = err.text();
    return side;
}

struct DiffRun {
    int status;
    std::string text;
    std::string said;  // on the error stream, both sides
};

DiffRun diff_of(const std::string& old_path, const std::string& new_path)
{
    std::string said_old;
    std::string said_new;
    const DiffSide old_side = side_of(old_path, said_old);
    const DiffSide new_side = side_of(new_path, said_new);
    CapturedOutput out;
    const int status = print_library_diff(old_side, new_side, DIFF_TEXT, out.stream());
    return {status, out.text(), said_old + said_new};
}

// The offset of the first entry of the directory on `first_page`.
size_t first_entry(size_t first_page) { return first_page * page + 2; }

struct ByteChange {
    const char* name;
    std::function<void(Bytes&)> change;
    const char* line;  // the one line that --diff must give for it
};

// A row is named by its name: the test's name stays the same from build to
// build.
void PrintTo(const ByteChange& row, std::ostream* out) { *out << row.name; }

class OneChange : public ::testing::TestWithParam<ByteChange> {};

TEST_P(OneChange, IsReportedAsItsOneLine)
{
    const PrivateFolder folder;
    const std::string old_path = build_in(folder, "old.lib", two_modules());
    Bytes bytes = file_bytes(old_path);
    GetParam().change(bytes);
    const std::string new_path = folder.file("new.lib");
    ASSERT_TRUE(write_file_bytes(new_path, bytes));

    int check_status = 0;
    {
        FILE* stream = open_file(new_path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        CapturedOutput out;
        check_status = check_library(stream, "new.lib", out.stream());
        fclose(stream);
        EXPECT_EQ(check_status, 0) << "the change must leave the library intact:\n" << out.text();
    }
    const DiffRun run = diff_of(old_path, new_path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.text, GetParam().line);
    EXPECT_EQ(run.said, "");
    // And backwards, the same field with the values swapped.
    const DiffRun back = diff_of(new_path, old_path);
    EXPECT_EQ(back.status, 1);
    EXPECT_NE(back.text, "");
}

// Page 0 the header, page 1 the module directory, page 2 the symbol
// directory.
const ByteChange byte_changes[] = {
    {"header_timestamp",
     [](Bytes& b) {
         b[header_stamp_offset] = '9';
         fix_checksum(b, 0);
     },
     "header\ttimestamp1\t020916113234\t920916113234\n"},
    {"header_identifier",
     [](Bytes& b) {
         b[header_identifier_offset + 6] = '2';
         fix_checksum(b, 0);
     },
     "header\tidentifier\tORVEX-01\tORVEX-21\n"},
    {"module_entry_stamp",
     [](Bytes& b) {
         b[first_entry(1) + 11] = '5';
         fix_checksum(b, page);
     },
     "module-stamp\t020916113234\t020916113235\tA\n"},
    // The entries of "shared" in the other order: every entry is the same,
    // only the directory's bytes are not.
    {"entries_of_one_symbol_in_another_order",
     [](Bytes& b) {
         const size_t a_only = first_entry(2);
         const size_t shared_a = a_only + symbol_entry_fixed_size + 6;
         const size_t shared_b = shared_a + symbol_entry_fixed_size + 6;
         ASSERT_EQ(b[shared_a + 1], 0);
         ASSERT_EQ(b[shared_b + 1], 1);
         std::swap(b[shared_a + 1], b[shared_b + 1]);
     },
     "directories\n"},
};

INSTANTIATE_TEST_SUITE_P(Each, OneChange, ::testing::ValuesIn(byte_changes),
                         [](const ::testing::TestParamInfo<ByteChange>& row) { return std::string(row.param.name); });

TEST(LibraryDiff, EqualBytesGiveNothingAndStatusZero)
{
    const PrivateFolder folder;
    const std::string one = build_in(folder, "one.lib", two_modules());
    const std::string other = build_in(folder, "other.lib", two_modules());
    const DiffRun run = diff_of(one, other);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.text, "");
    EXPECT_EQ(run.said, "");
}

// A module whose object file differs only in the stray byte after its
// records has changed: in the middle of its page, and as the page's last
// byte, where the record walk reads no byte of it.
TEST(LibraryDiff, StrayByteAloneIsAChange)
{
    const Bytes middle = object_module("A", {"a_one"});
    Bytes last = object_module("B", {"b_one"});
    last = last + record(0x06, Bytes(page - 1 - 3 - last.size(), 0x55));
    ASSERT_EQ(last.size(), page - 1);
    const PrivateFolder folder;
    for (const Bytes& object : {middle, last}) {
        SCOPED_TRACE(object.size());
        const std::string one = build_in(folder, "one.lib", {object + Bytes{0x11}});
        const std::string other = build_in(folder, "other.lib", {object + Bytes{0x22}});
        const DiffRun run = diff_of(one, other);
        EXPECT_EQ(run.status, 1);
        const std::string size = std::to_string(object.size() + 1);
        const std::string name = object == middle ? "A" : "B";
        EXPECT_EQ(run.text, "module-changed\t" + size + "\t1\t" + size + "\t1\t" + name + "\n");
        EXPECT_EQ(diff_of(one, one).status, 0);
    }
}

// Modules of one name are paired in directory order: the first A of OLD
// with the first of NEW.
TEST(LibraryDiff, ModulesOfOneNamePairInOrder)
{
    const PrivateFolder folder;
    const Bytes first = object_module("A", {"first"});
    const Bytes second = object_module("A", {"second", "more"});
    const std::string both = build_in(folder, "both.lib", {first, second});
    const std::string one = build_in(folder, "one.lib", {first});
    const DiffRun run = diff_of(both, one);
    EXPECT_EQ(run.status, 1);
    // The module directory shrinks by no page, so the first A stays where
    // it was.
    EXPECT_EQ(run.text,
              "header\tmodules\t2\t1\n"
              "header\tsymbols\t3\t1\n"
              "module-removed\t1\t4\t1\t" + std::to_string(second.size()) + "\tA\n"
              "symbol-removed\tmore\tA\n"
              "symbol-removed\tsecond\tA\n");
}

TEST(LibraryDiff, DamagedSideIsTroubleAndReportedAsCheckReportsIt)
{
    const PrivateFolder folder;
    const std::string good = build_in(folder, "good.lib", two_modules());
    Bytes bytes = file_bytes(good);
    bytes[3 * page + 40] ^= 0x01;  // in module A's header record: its checksum fails
    const std::string damaged = folder.file("damaged.lib");
    ASSERT_TRUE(write_file_bytes(damaged, bytes));
    CapturedOutput check;
    FILE* stream = open_file(damaged.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(check_library(stream, damaged.c_str(), check.stream()), 1);
    fclose(stream);

    const DiffRun run = diff_of(good, damaged);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.text, "");
    EXPECT_EQ(run.said, check.text());
}

}  // namespace
