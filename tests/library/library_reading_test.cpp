// Reading agrees with what orvex writes: the stray byte after an object
// file's last record belongs to its module, every page belongs to an area,
// and --check, --list and sivrak --library give one verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "crafted_library.h"
#include "library_fixtures.h"
#include "library_modes.h"
#include "library_reader.h"
#include "library_view.h"
#include "module_copy.h"
#include "object_bytes.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
// Size of a library page in bytes. The expected messages give a page and an offset in that page,
// so a byte set at 3 * page + 305 is reported as page 4, offset 49.
constexpr size_t page = 256;

// The library that orvex builds from the objects, given in this order.
Bytes built_library(const PrivateFolder& folder, const std::vector<Bytes>& objects, const std::string& name)
{
    // EXPECT and not ASSERT in here, since gtest's ASSERT macros need a function that returns
    // void. A failed step lets the function run on, so callers test the result for being empty
    // before they index into it.
    std::vector<fs::path> paths;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The library's name goes into each input's name, so several libraries can be built in one
        // folder without overwriting each other's objects. The index keeps apart two objects of
        // one library.
        paths.push_back(folder.path() / (name + "_in" + std::to_string(i) + ".obj"));
        EXPECT_TRUE(write_file_bytes(paths.back().string(), objects[i]));
    }
    // The paths are handed over in the order of the objects. That order decides the module
    // numbers: the first object is module #0.
    const fs::path library = folder.path() / (name + ".lib");
    EXPECT_TRUE(build_library(library, paths));
    return file_bytes(library.string());
}

// What --check, sivrak --library and --list make of the bytes.
struct Reading {
    // The status of --check is 0 for an intact library and 1 for one with a problem. list_status
    // can be 0 where this is 1, because --list passes over problems in the module bodies.
    int check_status;
    std::string check_output;
    int view_status;
    int list_status;
    std::string list_output;
    std::string list_errors;
};

// Runs the three readers one after another on a single stream. Nothing here rewinds it, so each
// reader has to find its own place whatever the one before it left behind. The report of sivrak
// --library is dropped and just its status kept; view_of gives the text.
Reading read_back(const Bytes& bytes)
{
    Reading reading{};
    FILE* stream = stream_over(bytes);
    EXPECT_NE(stream, nullptr);
    // The failed expectation above has already marked the test; the value-initialized Reading that
    // goes back has zero statuses, which say nothing about the library.
    if (stream == nullptr) return reading;
    CapturedOutput check, view, list, list_errors;
    reading.check_status = check_library(stream, "t.lib", check.stream());
    reading.view_status = inspect_library(stream, "t.lib", view.stream());
    reading.list_status = list_library(stream, "t.lib", list.stream(), list_errors.stream());
    fclose(stream);
    reading.check_output = check.text();
    reading.list_output = list.text();
    reading.list_errors = list_errors.text();
    return reading;
}

Bytes without_last_byte(Bytes bytes)
{
    // Works on its own copy, so the caller's object stays whole. The bytes must not be empty, as
    // pop_back on an empty vector is undefined; the one caller passes an object of 301 bytes.
    bytes.pop_back();
    return bytes;
}

// An object file of `records` bytes of whole records, and then the stray
// byte when it is 0 to 255.
Bytes object_with_stray_byte(const std::string& name, size_t records, int stray)
{
    Bytes object = padded_to(object_module(name, {name + "_sym"}), records);
    // Zero is a stray byte like any other and is appended; only a negative number means none.
    if (stray >= 0) object.push_back(static_cast<uint8_t>(stray));
    return object;
}

// What copy_module_object writes of the module; empty when it fails.
std::string copied_module(FILE* stream, const Library& library, size_t module)
{
    CapturedOutput out;
    // Failure and a module of no bytes both come back as an empty string. The comparison with the
    // expected bytes still tells them from success, since no object in these tests is empty.
    return copy_module_object(stream, library, module, out.stream()) ? out.text() : std::string();
}

// One kind of object end: how many bytes the records fill, what follows them, and whether
// extraction can tell that byte from the zero fill of a page.
struct StrayCase {
    const char* what;
    size_t records;    // bytes of whole records
    int stray;         // the byte after them, -1 for none
    bool comes_back;   // extraction gives it back (a zero byte inside a page reads as fill)
};

// Builds each object end at three places in a library, then checks it three ways: the readers find
// nothing wrong, the module's computed end and copied bytes match the object, and extracting and
// building again gives the same library.
TEST(LibraryReading, TheStrayByteBelongsToItsModule)
{
    // The sizes sit on both sides of a page boundary. 300 and a stray byte end inside the second
    // page, 511 and one fill it to the last byte, and 256 or 512 and one push the stray byte onto
    // a page of its own. A zero byte can be told from fill only in that last position, so 300 with
    // a zero is the one row that does not come back.
    const std::vector<StrayCase> cases = {
        {"non_zero_inside_a_page", 300, 0x5A, true},
        {"zero_inside_a_page", 300, 0x00, false},
        {"non_zero_as_the_pages_last_byte", 511, 0x01, true},
        {"non_zero_after_a_whole_page", 256, 0xFF, true},
        {"non_zero_after_two_whole_pages", 512, 0x5A, true},
        {"zero_after_two_whole_pages", 512, 0x00, true},
        {"none_after_two_whole_pages", 512, -1, true},
    };
    for (const StrayCase& row : cases) {
        const Bytes mid = object_with_stray_byte("MID", row.records, row.stray);
        // For the row with a zero byte inside a page, 301 bytes go in and 300 are expected out.
        const Bytes extracted_mid = row.comes_back ? mid : without_last_byte(mid);
        // First, between two others, last; given in name order.
        const Bytes aaa = object_module("AAA", {"a_sym"});
        const Bytes zzz = object_module("ZZZ", {"z_sym"});
        // The neighbours matter because the end of MID is bounded by the next module in the first
        // two libraries and by the end of the file in the third.
        const std::vector<std::vector<Bytes>> libraries = {{mid, zzz}, {aaa, mid, zzz}, {aaa, mid}};
        const std::vector<std::vector<std::string>> names = {{"MID", "ZZZ"}, {"AAA", "MID", "ZZZ"}, {"AAA", "MID"}};
        for (size_t place = 0; place < libraries.size(); ++place) {
            // MID is module #0 when it comes first and module #1 in both other libraries, which
            // begin with AAA.
            const size_t position = place == 0 ? 0 : 1;
            SCOPED_TRACE(std::string(row.what) + ", module #" + std::to_string(position) + " of " +
                         std::to_string(names[place].size()));
            // A new folder on each pass, because the pass writes the set names built.lib, out and
            // again.lib.
            const PrivateFolder folder;
            const Bytes lib = built_library(folder, libraries[place], "built");
            ASSERT_FALSE(lib.empty());
            const Reading reading = read_back(lib);
            EXPECT_EQ(reading.check_status, 0) << reading.check_output;
            EXPECT_EQ(reading.view_status, 0);
            EXPECT_EQ(reading.list_status, 0) << reading.list_errors;

            FILE* stream = stream_over(lib);
            ASSERT_NE(stream, nullptr);
            Library library;
            ASSERT_TRUE(read_library(stream, library));
            // The bodies are checked after read_library has filled the library with its
            // directories. problem_count is looked at after both steps, so zero means that neither
            // found anything.
            check_library_bodies(stream, library);
            EXPECT_EQ(library.problem_count, 0);
            const std::string copied = copied_module(stream, library, position);
            fclose(stream);
            // object_end is a position in the file, so the module's start is taken off to get its
            // length. With MID on page 3 and 301 bytes, the end is 768 + 301 = 1069. The 256LL
            // keeps the sum in signed 64-bit arithmetic, to match the cast on the other side.
            EXPECT_EQ(library.modules[position].object_end - library.modules[position].first_page * 256LL,
                      static_cast<long long>(extracted_mid.size()));
            const std::string expected(extracted_mid.begin(), extracted_mid.end());
            // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print both
            // strings of binary bytes.
            EXPECT_TRUE(copied == expected);

            // Extracted and rebuilt in the same order: the same library.
            const fs::path out = folder.path() / "out";
            fs::create_directory(out);
            // Kept in a named string because c_str() is used inside the lambda below; the pointer
            // is good only while the string lives.
            const std::string library_name = (folder.path() / "built.lib").string();
            // Extraction writes into the current folder, so it runs from inside out. ASSERT, since
            // the steps after it read the files that it leaves there.
            ASSERT_EQ(in_folder(out, [&] { return run_library_extract(library_name.c_str(), 0, nullptr); }), 0);
            EXPECT_EQ(file_bytes((out / "MID.obj").string()), extracted_mid);
            std::vector<fs::path> again;
            // An extracted file has its module's name and .obj. The names are taken in the
            // library's order, so that the rebuilt modules get the same numbers and pages.
            for (const std::string& name : names[place]) again.push_back(out / (name + ".obj"));
            ASSERT_TRUE(build_library(folder.path() / "again.lib", again));
            // This holds even where the stray zero byte was lost: an object of 300 bytes is filled
            // up with zeros, and the first of them stands where the stray byte stood.
            EXPECT_TRUE(file_bytes((folder.path() / "again.lib").string()) == lib);
        }
    }
}

// Libraries of two modules, ALPHA and BETA, and byte surgery on them. With
// ALPHA of one page: pages 0 header, 1 module directory, 2 symbol
// directory, 3 ALPHA, 4 BETA.
constexpr size_t module_directory = 1 * page;
// Both directories of these small libraries fit in one page each, which is what lets the offsets
// below be constants.
constexpr size_t symbol_directory = 2 * page;
constexpr size_t alpha_entry = module_directory + 2;  // 17 bytes and "ALPHA"
// Offset 24 of page 1. Its first page field is then at 24 + 12 = 36, the offset that the messages
// about BETA's pages give.
constexpr size_t beta_entry = alpha_entry + 17 + 5;
// Offsets of 16-bit fields inside a module directory entry. The byte at 16, after both, is the
// length of the name that follows the 17 bytes.
constexpr size_t first_page_field = 12;
constexpr size_t page_count_field = 14;
// The three bytes are a 16-bit module number and the length of the name, so a_one takes 8 bytes
// and b_one's entry starts at offset 10 of the page.
constexpr size_t a_one_entry = symbol_directory + 2;  // 3 bytes and "a_one", then b_one

// ALPHA can be any object, but must still be named ALPHA and come first for the entry offsets
// above to hold. BETA starts on a later page when ALPHA is longer than one page.
std::vector<Bytes> alpha_and_beta(const Bytes& alpha)
{
    return {alpha, object_module("BETA", {"b_one"})};
}
// 54 bytes: a module header record of 38 and an export record of 16, whose one entry starts at
// offset 40. The expected messages use these offsets.
const Bytes alpha = object_module("ALPHA", {"a_one"});

// The records end at `records`, and a stray byte from 0 to 255 comes on top of that:
// alpha_padded(256, 0x5A) is 257 bytes and needs a second page.
Bytes alpha_padded(size_t records, int stray = -1)
{
    Bytes object = padded_to(alpha, records);
    if (stray >= 0) object.push_back(static_cast<uint8_t>(stray));
    return object;
}

// ALPHA's module header record without its empty ENV? | ARC? string: the
// name ends right before the checksum byte.
Bytes alpha_with_name_last()
{
    // The body ends in the empty string's length byte, and pop_back takes just that off. The
    // checksum byte then moves from offset 37 of the record to 36, right after the five letters of
    // the name.
    Bytes body = module_header_body("ALPHA");
    body.pop_back();
    return record(0x83, body) + export_record({"a_one"});
}

// Everything from at_page on moves one page back, but the module directory still names the old
// pages. A caller has to raise the first page of each module that moved, as the cases below do
// with set_entry.
void insert_zero_page(Bytes& lib, size_t at_page) { lib.insert(lib.begin() + long(at_page * page), page, 0); }

// Sets a 16-bit field of a module directory entry, its record made right.
void set_entry(Bytes& lib, size_t entry, size_t field, unsigned value)
{
    // Only the checksum of the directory's first record is made right, so the entry has to lie in
    // that record. With the old checksum the readers would report a second problem and hide what a
    // case is about.
    put_u16(lib, entry + field, value);
    fix_checksum(lib, module_directory);
}

// One change to a built library and all that --check must print for it. The statuses of --check
// and sivrak --library follow from that text; that of --list is given apart, since it leaves the
// bodies alone.
struct Edge {
    const char* what;
    std::vector<Bytes> objects;
    std::function<void(Bytes&)> change;
    const char* check_output;  // of orvex --check t.lib
    int list_status;           // --list fails for all but the body problems
};

// Each case damages a freshly built library in one way and compares the whole output of --check,
// so an extra problem fails it as much as one not found.
TEST(LibraryReading, EveryPageBelongsToAnAreaAndTheToolsAgree)
{
    const auto none = [](Bytes&) {};
    const std::vector<Edge> edges = {
        {"intact", alpha_and_beta(alpha), none, "t.lib: intact: 2 modules, 2 symbols, 5 pages\n", 0},
        {"one_module_one_symbol", {alpha}, none, "t.lib: intact: 1 module, 1 symbol, 4 pages\n", 0},
        {"page_after_the_last_module", alpha_and_beta(alpha), [](Bytes& b) { b.resize(6 * page, 0); },
         "page 5, offset 0: page 5 belongs to no module\nt.lib: 1 problem\n", 0},
        {"pages_after_the_last_module", alpha_and_beta(alpha), [](Bytes& b) { b.resize(8 * page, 0); },
         "page 5, offset 0: pages 5 to 7 belong to no module\nt.lib: 1 problem\n", 0},
        {"page_between_modules", alpha_and_beta(alpha),
         [](Bytes& b) {
             // The zero page takes number 4 and BETA moves to 5. ALPHA still claims one page, so
             // page 4 lies between two modules and belongs to neither.
             insert_zero_page(b, 4);
             set_entry(b, beta_entry, first_page_field, 5);
         },
         "page 4, offset 0: page 4 belongs to no module\nt.lib: 1 problem\n", 0},
        {"page_before_the_first_module", alpha_and_beta(alpha),
         [](Bytes& b) {
             // Both modules lie behind the new page, so both entries are raised; otherwise ALPHA's
             // entry would point at the zero page.
             insert_zero_page(b, 3);
             set_entry(b, alpha_entry, first_page_field, 4);
             set_entry(b, beta_entry, first_page_field, 5);
         },
         "page 3, offset 0: page 3 belongs to no module\nt.lib: 1 problem\n", 0},
        {"page_count_past_the_records", alpha_and_beta(alpha),
         [](Bytes& b) {
             // The same bytes as in page_between_modules, but ALPHA's page count now claims page
             // 4. The problem therefore becomes one of ALPHA's count and no longer a page without
             // a module.
             insert_zero_page(b, 4);
             set_entry(b, alpha_entry, page_count_field, 2);
             set_entry(b, beta_entry, first_page_field, 5);
         },
         "page 4, offset 0: module #0 ALPHA: page count 2, more than the 1 page that its object file takes\n"
         "t.lib: 1 problem\n",
         0},
        {"page_count_past_records_that_end_a_byte_before_a_page_s_end", alpha_and_beta(alpha_padded(255)),
         [](Bytes& b) {
             // Records of 255 bytes leave one byte on page 3, where a stray zero byte would have
             // room. A zero page after it can then not be explained by a stray byte, unlike after
             // records of 256 bytes.
             insert_zero_page(b, 4);
             set_entry(b, alpha_entry, page_count_field, 2);
             set_entry(b, beta_entry, first_page_field, 5);
         },
         "page 4, offset 0: module #0 ALPHA: page count 2, more than the 1 page that its object file takes\n"
         "t.lib: 1 problem\n",
         0},
        // Records that fill their pages: a page of zero bytes after them is
        // the page of a stray zero byte; one with another non-zero byte is
        // no module's.
        {"zero_page_after_records_that_fill_a_page", alpha_and_beta(alpha_padded(256)),
         [](Bytes& b) {
             // ALPHA's page count stays at 1, and the library is still intact: the page of a stray
             // byte belongs to the module without being in its count.
             insert_zero_page(b, 4);
             set_entry(b, beta_entry, first_page_field, 5);
         },
         "t.lib: intact: 2 modules, 2 symbols, 6 pages\n", 0},
        {"second_non_zero_byte_on_the_stray_byte_page", alpha_and_beta(alpha_padded(256, 0x5A)),
         [](Bytes& b) { b[4 * page + 10] = 0x01; },
         "page 4, offset 0: page 4 belongs to no module\nt.lib: 1 problem\n", 0},
        // Records ending inside a page: the stray byte is one byte.
        {"non_zero_byte_right_after_the_stray_byte", alpha_and_beta(alpha_padded(300, 0x5A)),
         [](Bytes& b) { b[3 * page + 301] = 0x01; },
         "page 4, offset 44: module #0 ALPHA: record cut short\nt.lib: 1 problem\n", 0},
        {"non_zero_byte_two_after_the_stray_byte", alpha_and_beta(alpha_padded(300, 0x5A)),
         [](Bytes& b) { b[3 * page + 302] = 0x01; },
         "page 4, offset 44: module #0 ALPHA: record cut short\nt.lib: 1 problem\n", 0},
        {"zero_fill_then_a_non_zero_byte", alpha_and_beta(alpha_padded(300)),
         [](Bytes& b) { b[3 * page + 305] = 0x01; },
         "page 4, offset 49: module #0 ALPHA: non-zero byte after its last record\nt.lib: 1 problem\n", 0},
        {"module_name_ends_right_before_the_checksum_byte", alpha_and_beta(alpha_with_name_last()), none,
         "t.lib: intact: 2 modules, 2 symbols, 5 pages\n", 0},
        {"module_name_runs_into_the_checksum_byte", alpha_and_beta(alpha_with_name_last()),
         [](Bytes& b) {
             // The name's length goes from 5 to 6, and its sixth letter would be the checksum byte
             // at offset 36. The checksum is made right afterwards, so that the length alone is at
             // fault.
             ++b[3 * page + 30];
             fix_checksum(b, 3 * page);
         },
         "page 3, offset 0: module #0 ALPHA: no module header record with a name\nt.lib: 1 problem\n", 0},
        {"header_unreadable", alpha_and_beta(alpha),
         [](Bytes& b) {
             // With the checksum made right, the record type is all that is wrong. Nothing else
             // can be read without the header, so --list fails too.
             b[0] = 0x83;
             fix_checksum(b, 0);
         },
         "page 0, offset 0: header record type is 0x83, not 0xe0\n"
         "t.lib: 1 problem; the rest of the library cannot be read\n",
         1},
        {"module_overlaps_the_one_before", alpha_and_beta(alpha),
         [](Bytes& b) { set_entry(b, beta_entry, first_page_field, 3); },
         "page 1, offset 36: module #1 BETA starts on page 3, inside the module before it (free from page 4)\n"
         "page 4, offset 0: page 4 belongs to no module\nt.lib: 2 problems\n",
         1},
        {"module_past_the_end_of_the_file", alpha_and_beta(alpha),
         [](Bytes& b) { set_entry(b, beta_entry, page_count_field, 2); },
         "page 1, offset 36: module #1 BETA ends on page 5, past the file's 5 pages\nt.lib: 1 problem\n", 1},
        {"header_counts_one_module", alpha_and_beta(alpha),
         [](Bytes& b) {
             // The module count is the two bytes at 27 and 28, high byte first, so this makes it
             // 1. BETA's number 1 is then no longer below the count, which is why b_one is
             // reported as well as the count.
             b[28] = 1;
             fix_checksum(b, 0);
         },
         "page 0, offset 27: header counts 1 module, the module directory holds 2\n"
         "page 2, offset 10: symbol #1 b_one has module number 1, not below the module count 1\nt.lib: 2 problems\n",
         1},
        {"header_counts_one_symbol", alpha_and_beta(alpha),
         [](Bytes& b) {
             // Low byte of the symbol count at 29 and 30. No other check depends on this count, so
             // one problem is all that comes of it.
             b[30] = 1;
             fix_checksum(b, 0);
         },
         "page 0, offset 29: header counts 1 symbol, the symbol directory holds 2\nt.lib: 1 problem\n", 1},
        // ALPHA exports a_one twice; the directory lists it once, and a_onf
        // in place of the second: each export is matched by one listing.
        {"an_export_more_often_than_listed", alpha_and_beta(object_module("ALPHA", {"a_one", "a_one"})),
         [](Bytes& b) {
             // Past the first entry of 8 bytes and the 3 bytes before the second name, 4 reaches
             // its last letter. The new name a_onf still sorts before b_one.
             b[a_one_entry + 8 + 3 + 4] = 'f';
             fix_checksum(b, symbol_directory);
         },
         "page 3, offset 53: module #0 ALPHA: exports a_one, not in the symbol directory\n"
         "page 3, offset 0: module #0 ALPHA: the symbol directory lists a_onf for it, but it does not export it\n"
         "t.lib: 2 problems\n",
         0},
        // BETA of 0 pages, its page zero bytes but the first: no module's
        // stray byte, since BETA has no record that could end its pages.
        {"a_byte_after_a_module_of_no_pages", alpha_and_beta(alpha),
         [](Bytes& b) {
             // ALPHA ends on page 3 and BETA now takes nothing of page 4, which keeps its first
             // byte and is otherwise zero, so it looks like the page of a stray byte.
             set_entry(b, beta_entry, page_count_field, 0);
             std::fill(b.begin() + 4 * page + 1, b.begin() + 5 * page, 0);
         },
         "page 4, offset 0: module #1 BETA: no module header record with a name\n"
         "page 4, offset 0: module #1 BETA: the symbol directory lists b_one for it, but it does not export it\n"
         "page 4, offset 0: page 4 belongs to no module\nt.lib: 3 problems\n",
         0},
        {"symbol_of_no_module", alpha_and_beta(alpha),
         [](Bytes& b) {
             // Low byte of a_one's module number, 0 before. Number 2 matches no module, so a_one
             // is also gone from ALPHA's listings and its export is reported as unlisted.
             b[a_one_entry + 1] = 2;
             fix_checksum(b, symbol_directory);
         },
         "page 2, offset 2: symbol #0 a_one has module number 2, not below the module count 2\n"
         "page 3, offset 40: module #0 ALPHA: exports a_one, not in the symbol directory\nt.lib: 2 problems\n",
         1},
        {"module_directory_record_with_a_length_byte_of_1", alpha_and_beta(alpha),
         [](Bytes& b) { b[module_directory + 1] = 1; },
         "page 1, offset 0: module directory record cut short\n"
         "t.lib: 1 problem; the rest of the library cannot be read\n",
         1},
        // The same in a library longer than a directory may be: cut short,
        // not too long.
        {"module_directory_record_with_a_length_byte_of_1_in_a_large_library",
         alpha_and_beta(alpha_padded(600000)), [](Bytes& b) { b[module_directory + 1] = 1; },
         "page 1, offset 0: module directory record cut short\n"
         "t.lib: 1 problem; the rest of the library cannot be read\n",
         1},
        {"module_directory_unreadable", alpha_and_beta(alpha),
         [](Bytes& b) {
             b[module_directory] = 0x14;
             fix_checksum(b, module_directory);
         },
         "page 1, offset 0: module directory record of type 0x14\n"
         "t.lib: 1 problem; the rest of the library cannot be read\n",
         1},
        {"symbol_directory_unreadable", alpha_and_beta(alpha),
         [](Bytes& b) {
             b[symbol_directory] = 0x14;
             fix_checksum(b, symbol_directory);
         },
         "page 2, offset 0: symbol directory record of type 0x14\n"
         "t.lib: 1 problem; the rest of the library cannot be read\n",
         1},
        {"module_record_checksum_alone", alpha_and_beta(alpha), [](Bytes& b) { b[4 * page + 20] ^= 0x01; },
         "page 4, offset 0: module #1 BETA: record checksum does not hold\nt.lib: 1 problem\n", 0},
        {"exactly_65536_pages", alpha_and_beta(alpha), [](Bytes& b) { b.resize(65536 * page, 0); },
         "page 5, offset 0: pages 5 to 65535 belong to no module\nt.lib: 1 problem\n", 0},
        {"65537_pages", alpha_and_beta(alpha), [](Bytes& b) { b.resize(65537 * page, 0); },
         "page 65536, offset 0: file has 65537 pages, more than 65536\n"
         "page 5, offset 0: pages 5 to 65536 belong to no module\nt.lib: 2 problems\n",
         1},
    };
    const PrivateFolder folder;
    for (const Edge& edge : edges) {
        SCOPED_TRACE(edge.what);
        // The case's name also names its files, which keeps the cases apart in the one folder they
        // share.
        Bytes lib = built_library(folder, edge.objects, edge.what);
        ASSERT_FALSE(lib.empty());
        edge.change(lib);
        const Reading reading = read_back(lib);
        EXPECT_EQ(reading.check_output, edge.check_output);
        // The expected text already says which it is: an intact library has ": intact: " in its
        // one line and status 0, anything else status 1. sivrak --library must give the same
        // verdict.
        const int check_status = std::string(edge.check_output).find(": intact: ") != std::string::npos ? 0 : 1;
        EXPECT_EQ(reading.check_status, check_status);
        EXPECT_EQ(reading.view_status, check_status);
        EXPECT_EQ(reading.list_status, edge.list_status) << reading.list_errors;
    }
}

// The text of the report alone; its status is compared in read_back, so it is dropped here.
std::string view_of(const Bytes& bytes)
{
    FILE* stream = stream_over(bytes);
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr) return "";
    CapturedOutput view;
    inspect_library(stream, "t.lib", view.stream());
    fclose(stream);
    return view.text();
}

// sivrak --library says what is wrong where it finds it: right after the
// record that shows it, before the next line of the report.
struct Placed {
    // The two strings have to stand next to each other in the report. An empty `before` means that
    // the diagnostic is the last thing in it.
    const char* what;
    std::vector<Bytes> objects;
    std::function<void(Bytes&)> change;
    const char* diagnostic;  // a line of the report
    const char* before;      // what the report shows next
};

TEST(LibraryView, DiagnosesWhereTheReaderFindsTheProblem)
{
    // Three names of 100 bytes: a module directory of two records, the
    // second entry in the first.
    std::vector<Bytes> long_names;
    // An entry takes 17 + 100 = 117 bytes. Two of them with the two leading bytes and the checksum
    // make a record of 237, while a third would pass the 255 that a length byte can hold.
    for (char c : {'A', 'B', 'C'}) long_names.push_back(object_module(std::string(100, c), {std::string(1, c)}));
    const std::vector<Placed> cases = {
        // A header record of its two header bytes alone is still shown.
        {"header_record_of_two_bytes", alpha_and_beta(alpha),
         [](Bytes& b) {
             // The length byte counts the whole record, its type and itself included, so 2 leaves
             // neither body nor checksum.
             b[1] = 2;
             b[2] = 0;
         },
         "\n\nBLOCK #0\n\tID = 0xe0   blocksize = 0x02(2)\n", "\tcheck sum ... NG \n"},
        {"page_between_modules", alpha_and_beta(alpha),
         [](Bytes& b) {
             insert_zero_page(b, 4);
             set_entry(b, beta_entry, first_page_field, 5);
         },
         "\n\nHmm... t.lib: page 4 belongs to no module (page 4, offset 0).\n", "\n\n== MODULE #1 BETA: page 5"},
        {"page_after_the_last_module", alpha_and_beta(alpha), [](Bytes& b) { b.resize(6 * page, 0); },
         "\n\nHmm... t.lib: page 5 belongs to no module (page 5, offset 0).\n", ""},
        {"header_fill", alpha_and_beta(alpha), [](Bytes& b) { b[100] = 0x01; },
         "\n\nHmm... t.lib: non-zero byte after the header record (page 0, offset 100).\n",
         "\n\n== MODULE DIRECTORY: from page 1\n"},
        // The first byte after the header record, which the fill begins with.
        {"header_fill_right_after_the_record", alpha_and_beta(alpha), [](Bytes& b) { b[43] = 0x01; },
         "\n\nHmm... t.lib: non-zero byte after the header record (page 0, offset 43).\n",
         "\n\n== MODULE DIRECTORY: from page 1\n"},
        {"header_count_of_symbols", alpha_and_beta(alpha),
         [](Bytes& b) {
             // The count of symbols can be compared only once the symbol directory is read, so the
             // line is expected after the directories, right before the first module.
             b[30] = 1;
             fix_checksum(b, 0);
         },
         "\n\nHmm... t.lib: header counts 1 symbol, the symbol directory holds 2 (page 0, offset 29).\n",
         "\n\n== MODULE #0 ALPHA: page 3"},
        {"non_zero_fill_in_the_first_module", alpha_and_beta(alpha_padded(300)),
         [](Bytes& b) { b[3 * page + 305] = 0x01; },
         "\n\nHmm... t.lib: module #0 ALPHA: non-zero byte after its last record (page 4, offset 49).\n",
         "\n\n== MODULE #1 BETA: page 5"},
        {"entry_past_the_first_of_two_records", long_names,
         [](Bytes& b) {
             // The second entry starts at 2 + 117 = 119, and its name length is 16 further on. A
             // name of 200 would end the entry at 119 + 217 = 336, past the record of 237 bytes.
             b[module_directory + 2 + 117 + 16] = 200;
             fix_checksum(b, module_directory);
         },
         "\n\nHmm... t.lib: module directory entry runs past its record (page 1, offset 119).\n",
         "\n\nBLOCK #1\n"},
    };
    const PrivateFolder folder;
    for (const Placed& placed : cases) {
        SCOPED_TRACE(placed.what);
        Bytes lib = built_library(folder, placed.objects, placed.what);
        ASSERT_FALSE(lib.empty());
        placed.change(lib);
        const std::string view = view_of(lib);
        const size_t at = view.find(placed.diagnostic);
        ASSERT_NE(at, std::string::npos) << view;
        // The position right after the diagnostic. What comes next must start exactly there, so a
        // line of the report slipped in between fails the case.
        const size_t next = at + std::string(placed.diagnostic).size();
        if (*placed.before == '\0')
            EXPECT_EQ(next, view.size()) << "the last line of the report";
        else
            EXPECT_EQ(view.compare(next, std::string(placed.before).size(), placed.before), 0) << view.substr(at, 300);
    }
}

// What --list prints on each of its two outputs. A case with any text in `errors` must also give
// status 1.
struct Listing {
    const char* what;
    std::function<void(Bytes&)> change;
    const char* output;  // standard output of orvex --list t.lib
    const char* errors;  // its standard error
};

// A structural problem makes --list fail, but what it could read is still printed: a cut file
// lists both modules, and an unreadable symbol directory leaves the module lines.
TEST(LibraryList, PrintsWhatItCanReadAndFailsOnEveryStructuralProblem)
{
    // Tab-separated: a module line has its number, first page, page count and name; a symbol line
    // has the symbol, its module's number and that module's name.
    const char* const modules = "module\t0\t3\t1\tALPHA\nmodule\t1\t4\t1\tBETA\n";
    const char* const symbols = "symbol\ta_one\t0\tALPHA\nsymbol\tb_one\t1\tBETA\n";
    // Has to outlive the table, whose rows keep the pointer from both.c_str().
    const std::string both = std::string(modules) + symbols;
    const std::vector<Listing> listings = {
        {"intact", [](Bytes&) {}, both.c_str(), ""},
        // A body problem is --check's business.
        {"page_after_the_last_module", [](Bytes& b) { b.resize(6 * page, 0); }, both.c_str(), ""},
        {"cut_short_inside_the_last_module", [](Bytes& b) { b.resize(4 * page + 20); }, both.c_str(),
         "page 4, offset 0: file length 1044 is not a whole number of 256-byte pages\n"
         "page 1, offset 36: module #1 BETA ends on page 4, past the file's 4 pages\nt.lib: 2 problems\n"},
        {"cut_at_the_last_module", [](Bytes& b) { b.resize(4 * page); }, both.c_str(),
         "page 1, offset 36: module #1 BETA ends on page 4, past the file's 4 pages\nt.lib: 1 problem\n"},
        {"header_counts_one_module_more",
         [](Bytes& b) {
             b[28] = 3;
             fix_checksum(b, 0);
         },
         both.c_str(), "page 0, offset 27: header counts 3 modules, the module directory holds 2\nt.lib: 1 problem\n"},
        {"symbol_of_the_module_after_the_last",
         [](Bytes& b) {
             // Number 2 has no module to take a name from, so --list prints the number as it
             // stands and a question mark for the name.
             b[a_one_entry + 1] = 2;
             fix_checksum(b, symbol_directory);
         },
         "module\t0\t3\t1\tALPHA\nmodule\t1\t4\t1\tBETA\nsymbol\ta_one\t2\t?\nsymbol\tb_one\t1\tBETA\n",
         "page 2, offset 2: symbol #0 a_one has module number 2, not below the module count 2\nt.lib: 1 problem\n"},
        // The header's count is no module: a number past the directory's
        // last module is a problem of its own.
        {"symbol_of_the_module_after_the_last_counted_by_the_header",
         [](Bytes& b) {
             // The header now counts 3, so number 2 would be below its count. The message still
             // says 2: a module number is held against the smaller of the header's count and the
             // directory's.
             b[28] = 3;
             fix_checksum(b, 0);
             b[a_one_entry + 1] = 2;
             fix_checksum(b, symbol_directory);
         },
         "module\t0\t3\t1\tALPHA\nmodule\t1\t4\t1\tBETA\nsymbol\ta_one\t2\t?\nsymbol\tb_one\t1\tBETA\n",
         "page 0, offset 27: header counts 3 modules, the module directory holds 2\n"
         "page 2, offset 2: symbol #0 a_one has module number 2, not below the module count 2\nt.lib: 2 problems\n"},
        {"directory_checksum", [](Bytes& b) { b[alpha_entry] ^= 0x01; }, both.c_str(),
         "page 1, offset 45: module directory record checksum does not hold\nt.lib: 1 problem\n"},
        {"symbol_directory_unreadable",
         [](Bytes& b) {
             b[symbol_directory] = 0x14;
             fix_checksum(b, symbol_directory);
         },
         modules,
         "page 2, offset 0: symbol directory record of type 0x14\n"
         "t.lib: 1 problem; the rest of the library cannot be read\n"},
        {"cut_short_in_the_module_directory", [](Bytes& b) { b.resize(page + 10); }, "",
         "page 1, offset 0: file length 266 is not a whole number of 256-byte pages\n"
         "page 1, offset 0: module directory record cut short\n"
         "page 2, offset 0: symbol directory record cut short\n"
         "t.lib: 3 problems; the rest of the library cannot be read\n"},
        {"not_a_library", [](Bytes& b) { b = alpha; }, "",
         "page 0, offset 0: file length 54 is not a whole number of 256-byte pages\n"
         "page 0, offset 0: header record type is 0x83, not 0xe0\n"
         "t.lib: 2 problems; the rest of the library cannot be read\n"},
    };
    const PrivateFolder folder;
    const Bytes good = built_library(folder, alpha_and_beta(alpha), "good");
    // The changes above write at set offsets and cut at set pages, so they need exactly this
    // layout of five pages.
    ASSERT_EQ(good.size(), 5 * page);
    for (const Listing& listing : listings) {
        SCOPED_TRACE(listing.what);
        // Every case starts from a copy of the intact library, so changes do not add up.
        Bytes lib = good;
        listing.change(lib);
        const Reading reading = read_back(lib);
        EXPECT_EQ(reading.list_output, listing.output);
        EXPECT_EQ(reading.list_errors, listing.errors);
        EXPECT_EQ(reading.list_status, *listing.errors == '\0' ? 0 : 1);
    }
}

// Libraries laid out as orvex lays one out, with more modules or symbols
// than a build takes: a problem at the page of the first entry past the
// limit, for --check, --list and sivrak --library alike; the limits
// themselves are intact.
struct Crafted {
    // crafted::library is given these counts directly, as such libraries cannot come from a build.
    // `problems` is empty for a library within both limits.
    size_t modules;
    size_t symbols;
    const char* problems;  // --check's lines before the summary, and --list's
};

// The cases stand on both sides of each limit: 256 modules with 1999 symbols is intact, while one
// more of either is a problem.
TEST(LibraryLimits, MoreModulesOrSymbolsThanABuildTakesAreProblems)
{
    const Crafted cases[] = {
        {256, 1999, ""},
        {257, 257, "page 24, offset 77: module directory holds 257 modules, more than 256\n"},
        {256, 2000, "page 96, offset 30: symbol directory holds 2000 symbols, more than 1999\n"},
        // Module numbers above 255 in the symbol directory.
        {20000, 20000,
         "page 24, offset 77: module directory holds 20000 modules, more than 256\n"
         "page 1893, offset 30: symbol directory holds 20000 symbols, more than 1999\n"},
    };
    for (const Crafted& c : cases) {
        SCOPED_TRACE(std::to_string(c.modules) + " modules, " + std::to_string(c.symbols) + " symbols");
        const Bytes lib = crafted::library(c.modules, c.symbols);
        const Reading reading = read_back(lib);
        const std::string problems = c.problems;
        if (problems.empty()) {
            EXPECT_EQ(reading.check_output, "t.lib: intact: " + std::to_string(c.modules) + " modules, " +
                                                std::to_string(c.symbols) + " symbols, " +
                                                std::to_string(lib.size() / page) + " pages\n");
            EXPECT_EQ(reading.check_status, 0);
            EXPECT_EQ(reading.view_status, 0);
            EXPECT_EQ(reading.list_status, 0);
            continue;
        }
        // One line for each problem, so the newlines give the number in the summary, with its
        // singular for exactly one.
        const size_t count = static_cast<size_t>(std::count(problems.begin(), problems.end(), '\n'));
        const std::string summary = "t.lib: " + std::to_string(count) + (count == 1 ? " problem\n" : " problems\n");
        EXPECT_EQ(reading.check_output, problems + summary);
        EXPECT_EQ(reading.check_status, 1);
        EXPECT_EQ(reading.list_errors, problems + summary);
        EXPECT_EQ(reading.list_status, 1);
        EXPECT_EQ(reading.view_status, 1);
        const std::string view = view_of(lib);
        const std::string first = problems.substr(0, problems.find('\n'));
        // sivrak --library gives the place last and --check gives it first, so the line is turned
        // around. "page 24, offset 77: module directory holds ..." becomes "Hmm... t.lib: module
        // directory holds ... (page 24, offset 77)."; the 2 skips the colon and the space.
        const std::string place = first.substr(0, first.find(':'));
        const std::string diagnostic = "Hmm... t.lib: " + first.substr(place.size() + 2) + " (" + place + ").\n";
        // Only the first problem is looked for in the report; that all of them are found is
        // settled by the outputs compared above.
        EXPECT_NE(view.find(diagnostic), std::string::npos) << diagnostic;
    }
}

// One module exporting 300 symbols with a header that counts no module:
// every symbol's module number is past the count.
TEST(LibraryCheck, ShowsTheFirst256ProblemsAndCountsTheRest)
{
    std::vector<std::string> symbols;
    // Counting from 1000 gives 300 different names of the same length, s1000 to s1299.
    for (int i = 0; i < 300; ++i) symbols.push_back("s" + std::to_string(1000 + i));
    const PrivateFolder folder;
    Bytes lib = built_library(folder, {object_module("ALPHA", symbols)}, "many");
    ASSERT_FALSE(lib.empty());
    // The whole 16-bit module count becomes 0. Each of the 300 symbols then has a number not below
    // it, and the count itself differs from the directory's one module: 301 problems.
    put_u16(lib, 27, 0);
    fix_checksum(lib, 0);
    const Reading reading = read_back(lib);
    EXPECT_EQ(reading.check_status, 1);
    EXPECT_EQ(reading.view_status, 1);
    size_t lines = 0;
    // A comparison adds 1 for each newline and 0 for any other character.
    for (char c : reading.check_output) lines += c == '\n';
    EXPECT_EQ(lines, 257u) << "256 problem lines and the summary";
    // The search for a newline starts before the one that ends the output, so it finds the end of
    // the line before; the text after that is the summary. It still counts all 301 problems,
    // though 256 are shown.
    EXPECT_EQ(reading.check_output.substr(reading.check_output.rfind('\n', reading.check_output.size() - 2) + 1),
              "t.lib: 301 problems (the first 256 shown)\n");
}

}  // namespace
