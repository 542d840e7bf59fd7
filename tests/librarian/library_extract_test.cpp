// orvex --extract on damaged libraries and on destinations that must not
// be written: every refusal comes before the first file is written, says
// why with --check's own problem lines, and leaves the folder as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "library/crafted_library.h"
#include "library_modes.h"
#include "object_bytes.h"
#include "platform.h"
#include "test_support.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif
#include <fcntl.h>

namespace fs = std::filesystem;

namespace {

// ALPHA, BETA and GAMMA of 1, 2 and 1 pages: the library has pages 0
// header, 1 module directory, 2 symbol directory, 3 ALPHA, 4 and 5 BETA,
// 6 GAMMA.
std::vector<Bytes> three_objects()
{
    Bytes beta = object_module("BETA", {"b_one", "b_two"});
    beta = beta + record(0x06, Bytes(200, 0x11)) + record(0x06, Bytes(100, 0x22));
    return {object_module("ALPHA", {"a_one"}), beta, object_module("GAMMA", {"g_one"})};
}
const std::vector<std::string> three_names = {"ALPHA", "BETA", "GAMMA"};

constexpr size_t page = 256;
constexpr size_t module_directory = 1 * page;
constexpr size_t symbol_directory = 2 * page;
constexpr size_t alpha_body = 3 * page;
constexpr size_t beta_body = 4 * page;
constexpr size_t gamma_body = 6 * page;
// Module directory entries: 17 bytes and the name, from record offset 2.
constexpr size_t alpha_entry = module_directory + 2;
constexpr size_t beta_entry = alpha_entry + 17 + 5;
constexpr size_t gamma_entry = beta_entry + 17 + 4;
constexpr size_t entry_page_count = 15;   // low byte of the page count
constexpr size_t entry_name_length = 16;
// Each module's export record follows its 38-byte module header record.
constexpr size_t export_record = 38;

void fix_checksum(Bytes& lib, size_t record_at)
{
    const size_t length = lib[record_at + 1];
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < length; ++i) sum += lib[record_at + i];
    lib[record_at + length - 1] = static_cast<uint8_t>(0xFF - (sum & 0xFF));
}

// Builds a library with the orvex that the suite built, from objects
// written into `folder` (and removed again).
Bytes library_of(const PrivateFolder& folder, const std::vector<Bytes>& objects)
{
    const std::string library = folder.file("built.lib");
    std::string command = std::string(ORVEX_PATH) + " \"" + library + "\"";
    for (size_t i = 0; i < objects.size(); ++i) {
        const std::string object = folder.file("in" + std::to_string(i) + ".obj");
        EXPECT_TRUE(write_file_bytes(object, objects[i]));
        command += " \"" + object + "\"";
    }
    EXPECT_EQ(std::system((command + " 2>/dev/null").c_str()), 0);
    Bytes bytes = file_bytes(library);
    for (size_t i = 0; i < objects.size(); ++i) fs::remove(folder.file("in" + std::to_string(i) + ".obj"));
    fs::remove(library);
    return bytes;
}

struct ExtractRun {
    int status;
    std::string said;  // standard error
};

// orvex --extract [-C DESTINATION] LIBRARY [ASKED...] with `folder` as the
// current folder.
ExtractRun extract_in(const fs::path& folder, const std::string& library, const std::vector<std::string>& asked,
                      const char* destination = nullptr)
{
    std::vector<char*> names;
    for (const std::string& name : asked) names.push_back(const_cast<char*>(name.c_str()));
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    ::testing::internal::CaptureStderr();
    ModuleChoice choice;
    choice.folder = destination;
    const int status = run_library_extract(library.c_str(), static_cast<int>(names.size()), names.data(), choice);
    const std::string said = ::testing::internal::GetCapturedStderr();
    fs::current_path(before);
    return {status, said};
}

// What --check prints for the library, its summary line left out.
std::vector<std::string> check_problem_lines(const std::string& library)
{
    FILE* stream = open_file(library.c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    CapturedOutput out;
    check_library(stream, "x.lib", out.stream());
    fclose(stream);
    std::vector<std::string> lines;
    const std::string text = out.text();
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end + 1 - at));
    if (!lines.empty()) lines.pop_back();
    return lines;
}

std::vector<std::string> listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a run on a damaged library must do: refuse for one module's body,
// refuse for the library's structure, refuse a library that cannot even be
// read, or write these modules.
enum Refusal { NOT_REFUSED, REFUSED_FOR_A_MODULE, REFUSED_FOR_THE_STRUCTURE, UNREADABLE };
struct Outcome {
    Refusal refusal;
    int damaged_module;
    std::vector<std::string> written;  // module names, when not refused
};
Outcome body_of(int module) { return {REFUSED_FOR_A_MODULE, module, {}}; }
Outcome structure() { return {REFUSED_FOR_THE_STRUCTURE, -1, {}}; }
Outcome unreadable() { return {UNREADABLE, -1, {}}; }
Outcome writes(std::vector<std::string> modules) { return {NOT_REFUSED, -1, std::move(modules)}; }

struct DamageCase {
    const char* what;
    std::function<void(Bytes&)> damage;
    std::vector<std::string> asked;
    Outcome outcome;
};

TEST(Extraction, DamagedModuleOrUntrustedLibraryWritesNothing)
{
    const auto flip_beta_checksum = [](Bytes& b) { b[beta_body + 5] ^= 0x01; };
    const DamageCase cases[] = {
        // One module's body: that module is refused, named or not; the
        // others can still be had by name.
        {"record_checksum", flip_beta_checksum, {}, body_of(1)},
        {"record_checksum_named", flip_beta_checksum, {"BETA"}, body_of(1)},
        {"record_checksum_others_named", flip_beta_checksum, {"GAMMA", "ALPHA"}, writes({"ALPHA", "GAMMA"})},
        {"record_past_its_pages", [](Bytes& b) { b[gamma_body + export_record + 1] = 255; }, {}, body_of(2)},
        {"length_byte_0", [](Bytes& b) { b[alpha_body + export_record + 1] = 0; }, {"ALPHA"}, body_of(0)},
        {"length_byte_1", [](Bytes& b) { b[alpha_body + export_record + 1] = 1; }, {}, body_of(0)},
        {"zero_pages",
         [](Bytes& b) {
             b[gamma_entry + entry_page_count] = 0;
             fix_checksum(b, module_directory);
             b.resize(gamma_body);
         },
         {"GAMMA"}, body_of(2)},
        {"empty_body", [](Bytes& b) { std::fill(b.begin() + alpha_body, b.begin() + alpha_body + page, 0); }, {},
         body_of(0)},
        {"bytes_after_the_last_record",
         [](Bytes& b) {
             b[gamma_body + 250] = 0x41;
             b[gamma_body + 251] = 0x42;
         },
         {}, body_of(2)},
        // The header, a directory or the pages: nothing at all, even a
        // module that is whole.
        {"module_count", [](Bytes& b) { b[28] = 4; fix_checksum(b, 0); }, {"ALPHA"}, structure()},
        {"directory_checksum", [](Bytes& b) { b[alpha_entry] ^= 0x01; }, {"ALPHA"}, structure()},
        {"name_length_shifted",
         [](Bytes& b) {
             b[gamma_entry + entry_name_length] = 4;
             fix_checksum(b, module_directory);
         },
         {}, structure()},
        {"pages_past_the_file",
         [](Bytes& b) {
             b[gamma_entry + entry_page_count] = 2;
             fix_checksum(b, module_directory);
         },
         {"ALPHA"}, structure()},
        {"symbol_order",
         [](Bytes& b) {
             b[symbol_directory + 2 + 3] = 'z';
             fix_checksum(b, symbol_directory);
         },
         {"ALPHA"}, structure()},
        {"header_page_fill", [](Bytes& b) { b[100] = 0x55; }, {}, structure()},
        // Found by the walk of the bodies: a page after the last module
        // that no area holds, refused with every line of the whole check
        // (BETA's too) though only ALPHA is asked for.
        {"page_of_no_area_named", [](Bytes& b) { b.resize(b.size() + page, 0); }, {"ALPHA"}, structure()},
        {"page_of_no_area_and_a_damaged_module",
         [&](Bytes& b) {
             b.resize(b.size() + page, 0);
             flip_beta_checksum(b);
         },
         {"ALPHA"}, structure()},
        // More modules or symbols than a build takes: refused before the
        // bodies are read.
        {"257_modules", [](Bytes& b) { b = crafted::library(257, 257); }, {}, structure()},
        {"2000_symbols", [](Bytes& b) { b = crafted::library(256, 2000); }, {"M00001"}, structure()},
        {"directory_cut_short", [](Bytes& b) { b.resize(module_directory + 40); }, {}, unreadable()},
    };
    const PrivateFolder folder;
    const std::vector<Bytes> objects = three_objects();
    const Bytes good = library_of(folder, objects);
    ASSERT_EQ(good.size(), 7 * page);
    const std::string library = folder.file("damaged.lib");
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = good;
        c.damage(damaged);
        ASSERT_TRUE(write_file_bytes(library, damaged));
        const std::vector<std::string> problems = check_problem_lines(library);
        ASSERT_FALSE(problems.empty()) << "the damage is one that --check finds";

        const ExtractRun run = extract_in(out, library, c.asked);
        std::vector<std::string> expected_files;
        for (const std::string& name : c.outcome.written) expected_files.push_back(name + ".obj");
        EXPECT_EQ(listing(out), expected_files);
        if (c.outcome.refusal == REFUSED_FOR_A_MODULE) {
            const int k = c.outcome.damaged_module;
            const std::string module = "module #" + std::to_string(k) + " " + three_names[size_t(k)];
            std::string expected;
            for (const std::string& line : problems)
                if (line.find(module + ": ") != std::string::npos) expected += line;
            EXPECT_NE(expected, "");
            EXPECT_EQ(run.said, expected + module + " is damaged; nothing was written.\n");
            EXPECT_EQ(run.status, 1);
        } else if (c.outcome.refusal == REFUSED_FOR_THE_STRUCTURE) {
            std::string expected;
            for (const std::string& line : problems) expected += line;
            EXPECT_EQ(run.said, expected + library + " is damaged outside its module bodies; nothing was written.\n");
            EXPECT_EQ(run.status, 1);
        } else if (c.outcome.refusal == UNREADABLE) {
            EXPECT_EQ(run.said, library + " is not a readable library (orvex --check tells why).\n");
            EXPECT_EQ(run.status, 1);
        } else {
            EXPECT_EQ(run.said, "");
            EXPECT_EQ(run.status, 0);
            for (const std::string& name : c.outcome.written) {
                const size_t k = size_t(std::find(three_names.begin(), three_names.end(), name) - three_names.begin());
                EXPECT_EQ(file_bytes((out / (name + ".obj")).string()), objects[k]) << name;
            }
        }
        for (const std::string& name : listing(out)) fs::remove(out / name);
    }
}

// The reader keeps the first 256 problems only; a module whose damage
// lies past them is refused all the same.
TEST(Extraction, DamagePastTheKeptProblemsIsRefused)
{
    Bytes many_records = object_module("BETA", {"b_one"});
    const size_t fillers_at = many_records.size();
    for (int i = 0; i < 300; ++i) many_records = many_records + record(0x06, {});
    const std::vector<Bytes> objects = {object_module("ALPHA", {"a_one"}), many_records,
                                        object_module("GAMMA", {"g_one"})};
    const PrivateFolder folder;
    Bytes lib = library_of(folder, objects);
    // Pages 3 ALPHA, 4 to 7 BETA, 8 GAMMA: every filler checksum of BETA
    // and one of GAMMA.
    for (size_t i = 0; i < 300; ++i) lib[beta_body + fillers_at + 3 * i + 2] ^= 0x01;
    lib[8 * page + 5] ^= 0x01;
    const std::string library = folder.file("damaged.lib");
    ASSERT_TRUE(write_file_bytes(library, lib));
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);

    ExtractRun run = extract_in(out, library, {"GAMMA"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.said, "module #2 GAMMA is damaged; nothing was written.\n");
    EXPECT_EQ(listing(out), std::vector<std::string>{});
    run = extract_in(out, library, {"ALPHA"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(file_bytes((out / "ALPHA.obj").string()), objects[0]);
}

// What stands at a destination, made in the extraction's folder before the
// run; `library` is the library's name as given on the command line, and
// `standard_input`, when set, the file that standard input is opened on
// (from the extraction's folder), which is then where the library lies.
struct DestinationCase {
    const char* what;
    std::function<bool(const fs::path& folder, const fs::path& library)> setup;  // false: cannot be made here
    std::string library;
    std::string message;
    const char* standard_input = nullptr;
};

TEST(Extraction, EveryDestinationIsCheckedBeforeTheFirstFileIsWritten)
{
    const std::string nothing = "; nothing was written.\n";
    const DestinationCase cases[] = {
        {"folder_at_a_later_destination",
         [](const fs::path& at, const fs::path&) { return fs::create_directory(at / "GAMMA.obj"); },
         "../lib.lib", "GAMMA.obj is a folder, a device or a file you may not write" + nothing},
        {"library_at_the_destination",
         [](const fs::path& at, const fs::path& lib) {
             fs::rename(lib, at / "BETA.obj");
             return true;
         },
         "BETA.obj", "BETA.obj is the library BETA.obj itself" + nothing},
        {"library_by_another_path",
         [](const fs::path& at, const fs::path& lib) {
             fs::rename(lib, at / "BETA.obj");
             return true;
         },
         "../out/BETA.obj", "BETA.obj is the library ../out/BETA.obj itself" + nothing},
        {"hard_link_to_the_library",
         [](const fs::path& at, const fs::path& lib) {
             std::error_code error;
             fs::create_hard_link(lib, at / "GAMMA.obj", error);
             return !error;
         },
         "../lib.lib", "GAMMA.obj is the library ../lib.lib itself" + nothing},
        {"symbolic_link_to_the_library",
         [](const fs::path& at, const fs::path& lib) {
             std::error_code error;
             fs::create_symlink(lib, at / "ALPHA.obj", error);
             return !error;
         },
         "../lib.lib", "ALPHA.obj is the library ../lib.lib itself" + nothing},
        // The library on standard input, as `orvex --extract - < BETA.obj`.
        {"library_on_standard_input_at_the_destination",
         [](const fs::path& at, const fs::path& lib) {
             fs::rename(lib, at / "BETA.obj");
             return true;
         },
         "-", "BETA.obj is the library - itself" + nothing, "BETA.obj"},
        {"hard_link_to_the_library_on_standard_input",
         [](const fs::path& at, const fs::path& lib) {
             std::error_code error;
             fs::create_hard_link(lib, at / "GAMMA.obj", error);
             return !error;
         },
         "-", "GAMMA.obj is the library - itself" + nothing, "../lib.lib"},
        {"symbolic_link_to_the_library_on_standard_input",
         [](const fs::path& at, const fs::path& lib) {
             std::error_code error;
             fs::create_symlink(lib, at / "ALPHA.obj", error);
             return !error;
         },
         "-", "ALPHA.obj is the library - itself" + nothing, "../lib.lib"},
#ifndef _WIN32
        {"library_as_dev_stdin_at_the_destination",
         [](const fs::path& at, const fs::path& lib) {
             fs::rename(lib, at / "BETA.obj");
             return true;
         },
         "/dev/stdin", "BETA.obj is the library /dev/stdin itself" + nothing, "BETA.obj"},
#ifdef __linux__
        {"library_as_proc_self_fd_0_at_the_destination",
         [](const fs::path& at, const fs::path& lib) {
             fs::rename(lib, at / "BETA.obj");
             return true;
         },
         "/proc/self/fd/0", "BETA.obj is the library /proc/self/fd/0 itself" + nothing, "BETA.obj"},
#endif
        {"pipe_at_a_destination",
         [](const fs::path& at, const fs::path&) {
             return std::system(("mkfifo '" + (at / "BETA.obj").string() + "'").c_str()) == 0;
         },
         "../lib.lib", "BETA.obj is a folder, a device or a file you may not write" + nothing},
#endif
    };
    const Bytes good = [] {
        const PrivateFolder scratch;
        return library_of(scratch, three_objects());
    }();
    // Each case twice: in the current folder, and into the folder by -C
    // from a folder beside it, where every name says where it is.
    for (const bool by_option : {false, true})
    for (const DestinationCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (by_option ? " (-C ../out)" : ""));
        const PrivateFolder folder;
        const fs::path out = folder.path() / "out";
        fs::create_directory(out);
        const fs::path elsewhere = folder.path() / "elsewhere";
        fs::create_directory(elsewhere);
        const fs::path library = folder.path() / "lib.lib";
        ASSERT_TRUE(write_file_bytes(library.string(), good));
        if (!c.setup(out, library)) {
            std::cout << "skipped: " << c.what << " cannot be made here\n";
            continue;
        }
        std::string library_name = c.library;
        std::string message = c.message;
        if (by_option) {
            if (library_name != "-" && library_name[0] != '/')
                library_name = "../out/" + library_name;
            const size_t named = message.find(" is the library " + c.library + " itself");
            if (named != std::string::npos)
                message.replace(named + 16, c.library.size(), library_name);
            message = "../out/" + message;
        }
        const std::vector<std::string> before = listing(out);
        const fs::path run_in = by_option ? elsewhere : out;
        const char* destination = by_option ? "../out" : nullptr;
        ExtractRun run;
        if (c.standard_input != nullptr) {
            const StandardInputFrom standard_input(out / c.standard_input);
            run = extract_in(run_in, library_name, {}, destination);
        } else {
            run = extract_in(run_in, library_name, {}, destination);
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.said, message);
        EXPECT_EQ(listing(out), before);
        EXPECT_TRUE(listing(elsewhere).empty());
        const fs::path library_at = out / (c.standard_input != nullptr ? c.standard_input : c.library.c_str());
        EXPECT_EQ(file_bytes(library_at.string()), good) << "the library is as it was";
    }
}

// -C DIR writes every module there and nothing in the current folder; a
// name that is no folder is refused before anything is read; --number
// gives each of the modules that share a name.
TEST(Extraction, IntoAFolderAndByNumber)
{
    const PrivateFolder folder;
    const fs::path library = folder.path() / "lib.lib";
    ASSERT_TRUE(write_file_bytes(library.string(), library_of(folder, three_objects())));
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    const fs::path here = folder.path() / "here";
    fs::create_directory(here);
    for (const std::string destination : {"../out", "../out/"}) {
        const ExtractRun run = extract_in(here, "../lib.lib", {"GAMMA", "ALPHA"}, destination.c_str());
        EXPECT_EQ(run.status, 0) << run.said;
        EXPECT_EQ(listing(out), (std::vector<std::string>{"ALPHA.obj", "GAMMA.obj"}));
        EXPECT_EQ(file_bytes((out / "GAMMA.obj").string()), three_objects()[2]);
        EXPECT_TRUE(listing(here).empty());
        fs::remove(out / "ALPHA.obj");
        fs::remove(out / "GAMMA.obj");
    }
    ASSERT_TRUE(write_file_bytes((here / "file").string(), text_bytes("x")));
    for (const char* destination : {"missing", "file", ""}) {
        const ExtractRun run = extract_in(here, "../lib.lib", {}, destination);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.said, std::string(destination) + " is not a folder; nothing was written.\n");
    }
    fs::remove(here / "file");
#ifndef _WIN32
    // A link to a folder is a folder the user named.
    fs::create_directory_symlink(out, here / "link");
    EXPECT_EQ(extract_in(here, "../lib.lib", {"BETA"}, "link").status, 0);
    EXPECT_EQ(listing(out), (std::vector<std::string>{"BETA.obj"}));
    fs::remove(out / "BETA.obj");
    fs::remove(here / "link");
#endif

    // Two modules named T: by name only the first, by number each.
    const std::vector<Bytes> twins = {object_module("T", {"first"}), object_module("T", {"second"})};
    ASSERT_TRUE(write_file_bytes(library.string(), library_of(folder, twins)));
    std::vector<char*> numbers;
    std::string one = "1";
    numbers.push_back(&one[0]);
    const fs::path before = fs::current_path();
    fs::current_path(out);
    ModuleChoice by_number;
    by_number.by_number = true;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_library_extract("../lib.lib", 1, numbers.data(), by_number), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    fs::current_path(before);
    EXPECT_EQ(file_bytes((out / "T.obj").string()), twins[1]);
    fs::current_path(here);
    for (const std::string wrong : {"2", "-1", "x", "", "01x", "99999999999"}) {
        std::string asked = wrong;
        char* names[] = {&asked[0]};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run_library_extract("../lib.lib", 1, names, by_number), 1) << wrong;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "no module number " + wrong + " in ../lib.lib (its modules are #0 to #1); nothing was written.\n");
    }
    fs::current_path(before);
    EXPECT_TRUE(listing(here).empty());
}

// On Windows a module may be named like the 8.3 short name of a file that
// stands in the folder under its long name: that file is not overwritten.
TEST(Extraction, ShortNameOfAnotherFileIsRefused)
{
#ifdef _WIN32
    const PrivateFolder folder;
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    const fs::path long_file = out / "verylongname_blink.obj";
    ASSERT_TRUE(write_file_bytes(long_file.string(), text_bytes("not to be touched")));
    wchar_t short_path[MAX_PATH];
    if (GetShortPathNameW(long_file.wstring().c_str(), short_path, MAX_PATH) == 0 ||
        fs::path(short_path).filename() == long_file.filename())
        GTEST_SKIP() << "no 8.3 short names on this volume";
    const std::string short_name = fs::path(short_path).filename().u8string();
    const std::string module = short_name.substr(0, short_name.rfind('.'));
    ASSERT_TRUE(write_file_bytes(folder.file("lib.lib"), library_of(folder, {object_module(module, {"entry"})})));
    const ExtractRun run = extract_in(out, "../lib.lib", {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.said, module + ".obj is another name of verylongname_blink.obj; nothing was written.\n");
    EXPECT_EQ(file_bytes(long_file.string()), text_bytes("not to be touched"));
    EXPECT_EQ(listing(out), std::vector<std::string>{"verylongname_blink.obj"});
#else
    GTEST_SKIP() << "a file has one name here";
#endif
}

// The file-name rule on names that lie inside a longer buffer: the bytes
// after a name never count.
TEST(Extraction, ModuleFileNameRule)
{
    const struct {
        const char* buffer;
        size_t length;
        bool safe;
    } cases[] = {
        {"UART", 4, true},
        {"a.b-c_d~e", 9, true},
        {"NULX", 3, false},   // NUL, followed by other bytes
        {"NUL.x", 3, false},
        {"nul", 3, false},
        {"Con", 3, false},
        {"cOm1.lib", 8, false},
        {"lpT9", 4, false},
        {"aux.", 4, false},
        {"NUL", 2, true},    // NU
        {"COM1", 3, true},   // COM
        {"LPT10", 5, true},
        {"CONSOLE", 7, true},
        {"xNUL", 4, true},
        {"a<b", 3, false},
        {"a>b", 3, false},
        {"a\"b", 3, false},
        {"a|b", 3, false},
        {"a?b", 3, false},
        {"a*b", 3, false},
        {"a:b", 3, false},
        {"a/b", 3, false},
        {"a\\b", 3, false},
        {"a b", 3, false},
        {"a\x7F", 2, false},
        {"..", 2, true},   // "...obj": a file of the current folder
        {".", 1, true},
        {"...", 3, true},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        // Exactly the name's bytes on the heap, so that a read past them is
        // a sanitizer's report; then the same bytes with the rest after them.
        const std::vector<char> exact(c.buffer, c.buffer + c.length);
        EXPECT_EQ(is_safe_module_file_name(exact.data(), exact.size()), c.safe) << c.buffer << " / " << c.length;
        EXPECT_EQ(is_safe_module_file_name(c.buffer, c.length), c.safe) << c.buffer << " / " << c.length;
    }
}

// A write that fails part way (a file size limit: the write past it fails,
// its signal ignored): the run says which file, leaves no new file beside
// it and a file that stood at its name as it was; the files before it stay.
// ".obj" comes after every module name, so "." and ".." name files of the
// folder like any other.
TEST(Extraction, DotNamesBecomeFilesOfTheFolder)
{
    const PrivateFolder folder;
    const Bytes dot = object_module(".", {"d_one"});
    const Bytes dot_dot = object_module("..", {"d_two"});
    ASSERT_TRUE(write_file_bytes(folder.file("lib.lib"), library_of(folder, {dot, dot_dot})));
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    const ExtractRun run = extract_in(out, "../lib.lib", {});
    EXPECT_EQ(run.status, 0) << run.said;
    EXPECT_EQ(listing(out), (std::vector<std::string>{"...obj", "..obj"}));
    EXPECT_EQ(file_bytes((out / "..obj").string()), dot);
    EXPECT_EQ(file_bytes((out / "...obj").string()), dot_dot);
}

TEST(ExtractionWriteFailure, LeavesNothingHalfWritten)
{
    // Larger than a stream's buffer, so that a write fails before the close.
    Bytes big = object_module("B_BIG", {"big_entry"});
    for (int i = 0; i < 24; ++i) big = big + record(0x06, Bytes(252, 0x33));
    const Bytes small = object_module("A_SMALL", {"small_entry"});
    for (const bool file_there : {false, true}) {
        SCOPED_TRACE(file_there ? "an older B_BIG.obj there" : "nothing there");
        const PrivateFolder folder;
        ASSERT_TRUE(write_file_bytes(folder.file("lib.lib"), library_of(folder, {big, small})));
        const fs::path out = folder.path() / "out";
        fs::create_directory(out);
        if (file_there) {
            ASSERT_TRUE(write_file_bytes((out / "B_BIG.obj").string(), text_bytes("older")));
        }
        const std::string command = "cd '" + out.string() + "' && bash -c \"trap '' XFSZ; ulimit -f 1; exec " +
                                    ORVEX_PATH + " --extract ../lib.lib 2> ../stderr.txt\"";
        EXPECT_EQ(exit_status_of(std::system(command.c_str())), 1);
        const Bytes said = file_bytes(folder.file("stderr.txt"));
        EXPECT_EQ(std::string(said.begin(), said.end()), "can't write B_BIG.obj: File too large\n");
        EXPECT_EQ(file_bytes((out / "A_SMALL.obj").string()), small);
        std::vector<std::string> expected = {"A_SMALL.obj"};
        if (file_there) {
            expected.push_back("B_BIG.obj");
            EXPECT_EQ(file_bytes((out / "B_BIG.obj").string()), text_bytes("older"));
        }
        EXPECT_EQ(listing(out), expected);
    }
}

}  // namespace
