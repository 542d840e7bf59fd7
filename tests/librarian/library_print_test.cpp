// orvex --print, the hints of the module lookup, and --check's notes, on
// libraries that the suite's orvex builds (and that tests change byte by
// byte): what --print writes is what --extract writes, a refusal writes
// nothing, and the notes leave the verdict as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "library_fixtures.h"
#include "library/crafted_library.h"
#include "library_modes.h"
#include "library_reader.h"
#include "object_bytes.h"
#include "platform.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t page = 256;

// The library that orvex builds from the objects, in `folder` as lib.lib.
std::string build_in(const PrivateFolder& folder, const std::vector<Bytes>& objects)
{
    std::vector<fs::path> paths;
    for (size_t i = 0; i < objects.size(); ++i) {
        paths.push_back(folder.path() / ("in" + std::to_string(i) + ".obj"));
        EXPECT_TRUE(write_file_bytes(paths.back().string(), objects[i]));
    }
    const std::string library = folder.file("lib.lib");
    EXPECT_TRUE(build_library(library, paths));
    for (const fs::path& path : paths) fs::remove(path);
    return library;
}

struct PrintRun {
    int status;
    Bytes written;    // to the output stream
    std::string said;  // standard error
};

// print_library_module on the library file, its messages naming it x.lib.
PrintRun print_from(const std::string& library, const std::string& module, bool by_number = false)
{
    FILE* stream = open_file(library.c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    CapturedOutput out;
    ::testing::internal::CaptureStderr();
    ModuleChoice choice;
    choice.by_number = by_number;
    const int status = print_library_module(stream, "x.lib", module.c_str(), out.stream(), choice);
    const std::string said = ::testing::internal::GetCapturedStderr();
    fclose(stream);
    const std::string text = out.text();
    return {status, Bytes(text.begin(), text.end()), said};
}

// The module names of the library, in directory order.
std::vector<std::string> module_names(const std::string& library_path)
{
    FILE* stream = open_file(library_path.c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    Library library;
    EXPECT_TRUE(read_library(stream, library));
    fclose(stream);
    std::vector<std::string> names;
    for (size_t k = 0; k < library.modules.size(); ++k) names.push_back(library_module_name(library, k));
    return names;
}

std::string check_output(const std::string& library_path, int& status)
{
    FILE* stream = open_file(library_path.c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    CapturedOutput out;
    status = check_library(stream, "x.lib", out.stream());
    fclose(stream);
    return out.text();
}

// Module names with a byte that no object file the builder takes may hold
// in one: the library's first module is renamed in its directory entry and
// in its module header record alike, so that the library stays intact.
// The new name must keep the name order and the length.
void rename_first_module(Bytes& lib, const std::string& name)
{
    const size_t entry_name = page + 2 + 17;  // after the module directory record's header
    const size_t header_name = 3 * page + 31;  // a module header record of variant 0xB0
    for (size_t i = 0; i < name.size(); ++i) {
        lib[entry_name + i] = static_cast<uint8_t>(name[i]);
        lib[header_name + i] = static_cast<uint8_t>(name[i]);
    }
    fix_checksum(lib, page);
    fix_checksum(lib, 3 * page);
}

Bytes three_pages_of(const std::string& name) { return padded_to(object_module(name, {name + "_sym"}), 3 * page); }
Bytes with_stray_byte(Bytes object, uint8_t stray)
{
    object.push_back(stray);
    return object;
}

TEST(Print, WritesWhatExtractWritesForEveryModule)
{
    const struct {
        const char* what;
        std::vector<Bytes> objects;
    } libraries[] = {
        {"records_of_every_size",
         {object_module("ALPHA", {"a_one"}),
          object_module("BETA", {"b_one", "b_two"}) + record(0x06, Bytes(200, 0x11)) + record(0x06, Bytes(100, 0x22)),
          object_module("GAMMA", {"g_one"})}},
        {"whole_pages_and_a_stray_byte",
         {three_pages_of("FULL"), with_stray_byte(padded_to(object_module("MID", {"m"}), 2 * page), 0x5A),
          with_stray_byte(padded_to(object_module("ODD", {"o"}), 300), 0x01)}},
    };
    for (const auto& row : libraries) {
        SCOPED_TRACE(row.what);
        const PrivateFolder folder;
        const std::string library = build_in(folder, row.objects);
        const fs::path out = folder.path() / "out";
        fs::create_directory(out);
        ASSERT_EQ(in_folder(out, [&] { return run_library_extract(library.c_str(), 0, nullptr); }), 0);
        for (const std::string& name : module_names(library)) {
            const PrintRun run = print_from(library, name);
            EXPECT_EQ(run.status, 0) << name;
            EXPECT_EQ(run.said, "") << name;
            EXPECT_EQ(run.written, file_bytes((out / (name + ".obj")).string())) << name;
        }
    }
}

// What --extract cannot write, --print can: names that are no file names,
// and the first of two modules of one name.
TEST(Print, WritesModulesThatExtractRefuses)
{
    const Bytes evil = object_module("../evil", {"evil_entry"});
    const Bytes colon = object_module("a:b", {"colon_entry"});
    const Bytes device = object_module("CON", {"con_entry"});
    const Bytes first_twin = object_module("TWIN", {"first_twin"});
    const Bytes second_twin = object_module("TWIN", {"second_twin"}) + record(0x06, Bytes(10, 0x33));
    const PrivateFolder folder;
    const std::string library = build_in(folder, {evil, colon, device, first_twin, second_twin});
    ASSERT_EQ(module_names(library), (std::vector<std::string>{"../evil", "CON", "TWIN", "TWIN", "a:b"}));
    const struct {
        const char* name;
        const Bytes& object;
    } cases[] = {{"../evil", evil}, {"a:b", colon}, {"CON", device}, {"TWIN", first_twin}};
    for (const auto& c : cases) {
        const PrintRun run = print_from(library, c.name);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.said, "") << c.name;
        EXPECT_EQ(run.written, c.object) << c.name;
    }
    // By number, each of the modules in directory order, the second TWIN too.
    const Bytes* by_number[] = {&evil, &device, &first_twin, &second_twin, &colon};
    for (size_t k = 0; k < 5; ++k) {
        const PrintRun run = print_from(library, std::to_string(k), true);
        EXPECT_EQ(run.status, 0) << k;
        EXPECT_EQ(run.written, *by_number[k]) << k;
    }
    const PrintRun past = print_from(library, "5", true);
    EXPECT_EQ(past.status, 1);
    EXPECT_TRUE(past.written.empty());
    EXPECT_EQ(past.said, "no module number 5 in x.lib (its modules are #0 to #4); nothing was written.\n");
}

struct RefusalCase {
    const char* what;
    std::vector<Bytes> objects;
    std::function<void(Bytes&)> change;  // of the built library, or null
    std::string asked;
    std::string said;  // standard error; "PROBLEMS " stands for --check's problem lines
};

TEST(Print, RefusesBeforeWritingAnything)
{
    const std::string nothing = "; nothing was written.\n";
    const std::vector<Bytes> three = {object_module("ALPHA", {"a_one"}), object_module("BETA", {"b_one"}),
                                      object_module("GAMMA", {"g_one"})};
    const std::vector<Bytes> blinks = {object_module("BLINK", {"b1"}), object_module("Blink", {"b2"}),
                                       object_module("blink", {"b3"})};
    // Pages: 0 header, 1 module directory, 2 symbol directory, 3 ALPHA, 4 BETA, 5 GAMMA.
    const auto flip_beta_record = [](Bytes& lib) { lib[4 * page + 5] ^= 0x01; };
    const RefusalCase cases[] = {
        {"no_such_module", three, nullptr, "DELTA", "no module DELTA in x.lib" + nothing},
        {"prefix_is_no_match", three, nullptr, "ALPH", "no module ALPH in x.lib" + nothing},
        {"one_name_in_other_case", three, nullptr, "alpha", "no module alpha in x.lib; there is ALPHA" + nothing},
        {"two_names_in_other_case", {blinks[0], blinks[1]}, nullptr, "blink",
         "no module blink in x.lib; there are BLINK and Blink" + nothing},
        {"three_names_in_other_case", blinks, nullptr, "bLINK",
         "no module bLINK in x.lib; there are BLINK, Blink and blink" + nothing},
        {"unprintable_name_shown_with_dots", {object_module("ESC_X", {"e"})},
         [](Bytes& lib) { rename_first_module(lib, "ESC\x1bX"); }, "esc\x1bx",
         "no module esc\x1bx in x.lib; there is ESC.X" + nothing},
        {"damaged_module", three, flip_beta_record, "BETA", "PROBLEMS module #1 BETA is damaged" + nothing},
        {"damaged_module_with_unprintable_name", {object_module("ESC_X", {"e"})},
         [](Bytes& lib) {
             rename_first_module(lib, "ESC\x7fX");
             lib[3 * page + 5] ^= 0x01;
         },
         "ESC\x7fX", "PROBLEMS module #0 ESC.X is damaged" + nothing},
        {"damaged_structure", three, [](Bytes& lib) { lib[100] = 0x55; }, "ALPHA",
         "PROBLEMS x.lib is damaged outside its module bodies" + nothing},
        // Found by the walk of the bodies only; every line of the whole
        // check, BETA's too.
        {"page_of_no_area_beside_a_damaged_module", three,
         [&](Bytes& lib) {
             lib.resize(lib.size() + page, 0);
             flip_beta_record(lib);
         },
         "ALPHA", "PROBLEMS x.lib is damaged outside its module bodies" + nothing},
        {"more_modules_than_a_build_takes", three, [](Bytes& lib) { lib = crafted::library(20000, 20000); },
         "M00001", "PROBLEMS x.lib is damaged outside its module bodies" + nothing},
        {"unreadable", three, [](Bytes& lib) { lib.resize(page + 40); }, "ALPHA",
         "x.lib is not a readable library (orvex --check tells why).\n"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PrivateFolder folder;
        const std::string library = build_in(folder, c.objects);
        if (c.change) {
            Bytes lib = file_bytes(library);
            c.change(lib);
            ASSERT_TRUE(write_file_bytes(library, lib));
        }
        std::string expected = c.said;
        const std::string problems_mark = "PROBLEMS ";
        if (expected.compare(0, problems_mark.size(), problems_mark) == 0) {
            int status = 0;
            const std::string check = check_output(library, status);
            ASSERT_EQ(status, 1);
            // The problem lines (not the notes, nor the summary): each case
            // has problems of the refused module or of the structure only.
            std::string lines;
            for (size_t at = 0, end; (end = check.find('\n', at)) != std::string::npos; at = end + 1)
                if (check.compare(at, 5, "page ") == 0) lines += check.substr(at, end + 1 - at);
            ASSERT_NE(lines, "");
            expected = lines + expected.substr(problems_mark.size());
        }
        const PrintRun run = print_from(library, c.asked);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.said, expected);
        EXPECT_EQ(run.written, Bytes{});
    }
}

// A damaged module does not keep the others from being printed.
TEST(Print, ModuleBesideADamagedOneIsWritten)
{
    const Bytes alpha = object_module("ALPHA", {"a_one"});
    const PrivateFolder folder;
    const std::string library = build_in(folder, {alpha, object_module("BETA", {"b_one"})});
    Bytes lib = file_bytes(library);
    lib[4 * page + 5] ^= 0x01;
    ASSERT_TRUE(write_file_bytes(library, lib));
    const PrintRun run = print_from(library, "ALPHA");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.said, "");
    EXPECT_EQ(run.written, alpha);
}

// A stream that refuses every write: a failure, and no word about the
// library (the run's end says that standard output could not be written).
TEST(Print, FailedWriteIsAFailure)
{
    const PrivateFolder folder;
    const std::string library = build_in(folder, {padded_to(object_module("BIG", {"big"}), 40 * page)});
    ASSERT_TRUE(write_file_bytes(folder.file("read_only"), Bytes{}));
    FILE* stream = open_file(library.c_str(), "rb");
    FILE* refusing = open_file(folder.file("read_only").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(refusing, nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(print_library_module(stream, "x.lib", "BIG", refusing), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(ferror(refusing));
    fclose(refusing);
    fclose(stream);
}

struct NotesCase {
    const char* what;
    std::vector<Bytes> objects;
    std::function<void(Bytes&)> change;  // of the built library, or null
    std::string output;                  // of --check
    int status;
};

TEST(CheckNotes, SayWhatSurprisesWithoutChangingTheVerdict)
{
    const NotesCase cases[] = {
        {"two_modules_of_one_name",
         {object_module("BLINK", {"blink_init"}), object_module("BLINK", {"blink_init"})},
         nullptr,
         "note: modules #0 and #1 share the name BLINK; only #0 can be named\n"
         "note: symbol blink_init is exported by modules #0 BLINK and #1 BLINK\n"
         "x.lib: intact: 2 modules, 2 symbols, 5 pages\n",
         0},
        {"three_modules_of_one_name_among_others",
         {object_module("A", {"a"}), object_module("T", {"t1"}), object_module("T", {"t2"}),
          object_module("T", {"t3"}), object_module("Z", {"z"})},
         nullptr,
         "note: modules #1, #2 and #3 share the name T; only #1 can be named\n"
         "x.lib: intact: 5 modules, 5 symbols, 8 pages\n",
         0},
        {"symbol_of_three_modules",
         {object_module("ONE", {"shared", "one"}), object_module("TWO", {"shared"}),
          object_module("THREE", {"shared", "three"})},
         nullptr,
         "note: symbol shared is exported by modules #0 ONE, #1 THREE and #2 TWO\n"
         "x.lib: intact: 3 modules, 5 symbols, 6 pages\n",
         0},
        {"symbol_exported_twice_by_one_module",
         {object_module("ONE", {"twice", "twice"}), object_module("TWO", {"two"})},
         nullptr,
         "x.lib: intact: 2 modules, 3 symbols, 5 pages\n",
         0},
        {"names_that_are_no_file_names",
         {object_module("../evil", {"e"}), object_module("CON", {"c"}), object_module("a b", {"s"}),
          object_module("GOOD", {"g"})},
         nullptr,
         "note: module #0 \"../evil\" is no file name: use --print, not --extract\n"
         "note: module #1 \"CON\" is no file name: use --print, not --extract\n"
         "note: module #3 \"a b\" is no file name: use --print, not --extract\n"
         "x.lib: intact: 4 modules, 4 symbols, 7 pages\n",
         0},
        {"names_that_differ_only_in_case",
         {object_module("BLINK", {"b1"}), object_module("BLINKY", {"b2"}), object_module("Blink", {"b3"}),
          object_module("T", {"t1"}), object_module("T", {"t2"}), object_module("t", {"t3"})},
         nullptr,
         "note: modules #0 BLINK and #2 Blink are one file name: extract one by one\n"
         "note: modules #3 and #4 share the name T; only #3 can be named\n"
         "note: modules #3 T, #4 T and #5 t are one file name: extract one by one\n"
         "x.lib: intact: 6 modules, 6 symbols, 9 pages\n",
         0},
        // Each note at its first module: the case of OK, Ok and ok before
        // the modules between them.
        {"names_of_one_file_around_others",
         {object_module("OK", {"o1"}), object_module("Ok", {"o2"}), object_module("X", {"x1"}),
          object_module("X", {"x2"}), object_module("ok", {"o3"})},
         nullptr,
         "note: modules #0 OK, #1 Ok and #4 ok are one file name: extract one by one\n"
         "note: modules #2 and #3 share the name X; only #2 can be named\n"
         "x.lib: intact: 5 modules, 5 symbols, 8 pages\n",
         0},
        {"unprintable_name_of_two_modules",
         {object_module("ESC_X", {"e1"}), object_module("ESC_X", {"e2"})},
         [](Bytes& lib) {
             rename_first_module(lib, "ESC\x1bX");
             // The second entry follows the first's 17 bytes and name.
             for (size_t at : {page + 2 + 17 + 5 + 17 + 3, 4 * page + 31 + 3}) lib[at] = 0x1B;
             fix_checksum(lib, page);
             fix_checksum(lib, 4 * page);
         },
         "note: modules #0 and #1 share the name ESC.X; only #0 can be named\n"
         "note: module #0 \"ESC.X\" is no file name: use --print, not --extract\n"
         "x.lib: intact: 2 modules, 2 symbols, 5 pages\n",
         0},
        // Notes stand after the problems, before the summary line.
        {"damaged_module_body",
         {object_module("BLINK", {"blink_init"}), object_module("BLINK", {"blink_init"})},
         [](Bytes& lib) { lib[4 * page + 5] ^= 0x01; },
         "page 4, offset 0: module #1 BLINK: record checksum does not hold\n"
         "note: modules #0 and #1 share the name BLINK; only #0 can be named\n"
         "note: symbol blink_init is exported by modules #0 BLINK and #1 BLINK\n"
         "x.lib: 1 problem\n",
         1},
        // A damaged structure leaves the names untrusted: no notes at all.
        {"damaged_structure",
         {object_module("BLINK", {"blink_init"}), object_module("BLINK", {"blink_init"})},
         [](Bytes& lib) { lib[100] = 0x55; },
         "page 0, offset 100: non-zero byte after the header record\n"
         "x.lib: 1 problem\n",
         1},
    };
    for (const NotesCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PrivateFolder folder;
        const std::string library = build_in(folder, c.objects);
        if (c.change) {
            Bytes lib = file_bytes(library);
            c.change(lib);
            ASSERT_TRUE(write_file_bytes(library, lib));
        }
        int status = -1;
        EXPECT_EQ(check_output(library, status), c.output);
        EXPECT_EQ(status, c.status);
    }
}

}  // namespace
