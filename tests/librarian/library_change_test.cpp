// orvex --add and --delete: the library they leave is byte for byte the
// plain build of its kept modules (in library order) and the new object
// files, and every refusal leaves the library as it was and no temporary
// copy behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "builder_run.h"
#include "builder_tables.h"
#include "library/crafted_library.h"
#include "library_fixtures.h"
#include "library_modes.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct Module {
    std::string name;
    Bytes bytes;
};

struct ModeRun {
    int status;
    std::string said;  // standard error
};

std::vector<char*> argument_pointers(const std::vector<std::string>& arguments)
{
    std::vector<char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(const_cast<char*>(argument.c_str()));
    return pointers;
}

ModeRun add(const std::string& library, const std::vector<std::string>& objects)
{
    std::vector<char*> names = argument_pointers(objects);
    ::testing::internal::CaptureStderr();
    const int status = run_library_add(library.c_str(), static_cast<int>(names.size()), names.data());
    return {status, ::testing::internal::GetCapturedStderr()};
}

ModeRun remove_modules(const std::string& library, const std::vector<std::string>& modules)
{
    std::vector<char*> names = argument_pointers(modules);
    ::testing::internal::CaptureStderr();
    const int status = run_library_delete(library.c_str(), static_cast<int>(names.size()), names.data());
    return {status, ::testing::internal::GetCapturedStderr()};
}

// The plain build, `orvex LIBRARY OBJECT...`, as its run does it.
bool plain_build(const std::string& library, const std::vector<std::string>& objects)
{
    std::vector<std::string> arguments{"orvex", library};
    arguments.insert(arguments.end(), objects.begin(), objects.end());
    std::vector<char*> argv = argument_pointers(arguments);
    reset_builder_tables();
    ::testing::internal::CaptureStderr();
    const int status = run_builder(static_cast<int>(argv.size()), argv.data(), BUILD_FROM_NAMES);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << said;
    return status == 0;
}

// The temporary folder of the runs is one of the test's own, so that a
// copy left behind by a run is seen (TMPDIR, or TMP on Windows).
class OwnTemporaryFolder {
public:
    explicit OwnTemporaryFolder(const fs::path& folder) : folder_(folder)
    {
        fs::create_directory(folder_);
        const char* before = std::getenv(variable);
        had_before_ = before != nullptr;
        if (had_before_) before_ = before;
        set(folder_.string());
    }
    ~OwnTemporaryFolder()
    {
        if (had_before_)
            set(before_);
        else
            unset();
    }
    OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
    OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;
    bool empty() const { return fs::is_empty(folder_); }

private:
#ifdef _WIN32
    static constexpr const char* variable = "TMP";
    static void set(const std::string& value) { _putenv_s(variable, value.c_str()); }
    static void unset() { _putenv_s(variable, ""); }  // an empty value removes it there
#else
    static constexpr const char* variable = "TMPDIR";
    static void set(const std::string& value) { setenv(variable, value.c_str(), 1); }
    static void unset() { unsetenv(variable); }
#endif
    fs::path folder_;
    std::string before_;
    bool had_before_ = false;
};

// Module names that sort in ways that matter (a prefix first, capitals
// before small letters), and symbols that several modules share, so that
// the order of the build's input shows in the symbol directory.
const std::vector<std::string> module_name_pool = {"A", "AB", "ABC", "B", "M1", "M10", "M2", "b", "z"};
const std::vector<std::string> symbol_pool = {"init", "run", "tick", "go", "reset", "a", "init_all"};

Module random_module(std::mt19937& random, const std::string& name)
{
    std::vector<std::string> symbols;
    const int symbol_count = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < symbol_count; ++i) symbols.push_back(symbol_pool[random() % symbol_pool.size()]);
    Bytes bytes = object_module(name, symbols);
    // Some pages of filler, and now and then the one stray byte after the
    // last record that the build takes with the file.
    const size_t filler = random() % 3 == 0 ? 0 : random() % 700;
    if (filler > 0) bytes = padded_to(bytes, bytes.size() + filler + 3);
    if (random() % 4 == 0) bytes.push_back(0x5A);
    return {name, bytes};
}

std::vector<std::string> distinct_names(std::mt19937& random, size_t count)
{
    std::vector<std::string> names = module_name_pool;
    std::shuffle(names.begin(), names.end(), random);
    names.resize(count);
    return names;
}

// With distinct names, a library's order is its names in byte order.
bool byte_order(const std::string& a, const std::string& b) { return a < b; }

}  // namespace

TEST(LibraryChange, AddAndDeleteGiveThePlainBuildOfTheResult)
{
    const PrivateFolder folder;
    const OwnTemporaryFolder temporary(folder.path() / "tmp");
    std::mt19937 random(17);
    int file_number = 0;
    const auto written = [&](const Module& module) {
        const std::string path = folder.file("o" + std::to_string(file_number++) + ".obj");
        EXPECT_TRUE(write_file_bytes(path, module.bytes));
        return path;
    };
    for (int round = 0; round < 48; ++round) {
        const bool adding = round % 2 == 0;
        // Now and then --add on a library that is not there: a build.
        const bool absent = adding && round % 12 == 0;
        std::vector<Module> old_modules;
        for (const std::string& name : distinct_names(random, absent ? 0 : 1 + random() % 6))
            old_modules.push_back(random_module(random, name));
        std::vector<std::string> old_paths;
        for (const Module& module : old_modules) old_paths.push_back(written(module));
        const std::string library = folder.file("r" + std::to_string(round) + ".lib");
        if (!absent) {
            ASSERT_TRUE(plain_build(library, old_paths));
        }

        std::vector<std::string> sorted_names;
        for (const Module& module : old_modules) sorted_names.push_back(module.name);
        std::sort(sorted_names.begin(), sorted_names.end(), byte_order);
        const auto path_of = [&](const std::string& name) {
            for (size_t i = 0; i < old_modules.size(); ++i)
                if (old_modules[i].name == name) return old_paths[i];
            return std::string();
        };

        std::vector<std::string> expected_inputs;
        std::string what;
        ModeRun run{};
        if (adding || old_modules.size() < 2) {
            // Names drawn from the whole pool: some replace a module, some are new.
            std::vector<Module> added;
            for (const std::string& name : distinct_names(random, 1 + random() % 3))
                added.push_back(random_module(random, name));
            std::vector<std::string> added_paths;
            for (const Module& module : added) added_paths.push_back(written(module));
            std::vector<bool> placed(added.size(), false);
            for (const std::string& name : sorted_names) {
                std::string input = path_of(name);
                for (size_t j = 0; j < added.size(); ++j)
                    if (added[j].name == name) {
                        input = added_paths[j];
                        placed[j] = true;
                    }
                expected_inputs.push_back(input);
            }
            for (size_t j = 0; j < added.size(); ++j)
                if (!placed[j]) expected_inputs.push_back(added_paths[j]);
            what = "add";
            for (const Module& module : added) what += " " + module.name;
            run = add(library, added_paths);
        } else {
            std::vector<std::string> deleted = sorted_names;
            std::shuffle(deleted.begin(), deleted.end(), random);
            deleted.resize(1 + random() % (deleted.size() - 1));
            if (random() % 3 == 0) deleted.push_back(deleted.front());  // a name twice
            for (const std::string& name : sorted_names)
                if (std::find(deleted.begin(), deleted.end(), name) == deleted.end())
                    expected_inputs.push_back(path_of(name));
            what = "delete";
            for (const std::string& name : deleted) what += " " + name;
            run = remove_modules(library, deleted);
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", modules: " + std::to_string(old_modules.size()) + ", " +
                     what);
        ASSERT_EQ(run.status, 0) << run.said;
        EXPECT_EQ(run.said, "");
        const std::string expected = folder.file("expected.lib");
        ASSERT_TRUE(plain_build(expected, expected_inputs));
        EXPECT_EQ(file_bytes(library), file_bytes(expected));
        EXPECT_TRUE(temporary.empty());
        fs::remove(expected);
    }
}

// Modules of one name (a library built from two object files of one module
// name): --add's file takes the place of the first and the others go;
// --delete removes them all.
TEST(LibraryChange, EveryModuleOfTheNameIsReplacedOrDeleted)
{
    const PrivateFolder folder;
    const OwnTemporaryFolder temporary(folder.path() / "tmp");
    const std::string first = folder.file("first.obj"), second = folder.file("second.obj"),
                      other = folder.file("other.obj"), added = folder.file("added.obj");
    ASSERT_TRUE(write_file_bytes(first, object_module("TWIN", {"one"})));
    ASSERT_TRUE(write_file_bytes(second, object_module("TWIN", {"two"})));
    ASSERT_TRUE(write_file_bytes(other, object_module("OTHER", {"three"})));
    ASSERT_TRUE(write_file_bytes(added, object_module("TWIN", {"four"})));
    const std::string library = folder.file("twins.lib"), expected = folder.file("expected.lib");

    ASSERT_TRUE(plain_build(library, {first, second, other}));
    const ModeRun added_run = add(library, {added});
    ASSERT_EQ(added_run.status, 0) << added_run.said;
    ASSERT_TRUE(plain_build(expected, {other, added}));
    EXPECT_EQ(file_bytes(library), file_bytes(expected));

    ASSERT_TRUE(plain_build(library, {first, second, other}));
    const ModeRun deleted_run = remove_modules(library, {"TWIN"});
    ASSERT_EQ(deleted_run.status, 0) << deleted_run.said;
    ASSERT_TRUE(plain_build(expected, {other}));
    EXPECT_EQ(file_bytes(library), file_bytes(expected));
    EXPECT_TRUE(temporary.empty());
}

// Only what is copied must be sound: a damaged module that --delete
// removes, or that --add replaces, is no reason to refuse.
TEST(LibraryChange, DamagedModuleThatGoesIsNoRefusal)
{
    const PrivateFolder folder;
    const OwnTemporaryFolder temporary(folder.path() / "tmp");
    const std::string alpha = folder.file("alpha.obj"), beta = folder.file("beta.obj"),
                      new_beta = folder.file("new_beta.obj");
    ASSERT_TRUE(write_file_bytes(alpha, object_module("ALPHA", {"a"})));
    ASSERT_TRUE(write_file_bytes(beta, object_module("BETA", {"b"})));
    ASSERT_TRUE(write_file_bytes(new_beta, object_module("BETA", {"b", "b2"})));
    const std::string library = folder.file("damaged.lib"), expected = folder.file("expected.lib");
    // Pages: 0 header, 1 and 2 the directories, 3 ALPHA, 4 BETA; a byte of
    // BETA's module header record breaks its checksum.
    const auto damaged_library = [&] {
        EXPECT_TRUE(plain_build(library, {alpha, beta}));
        Bytes bytes = file_bytes(library);
        bytes[4 * 256 + 5] ^= 0x01;
        EXPECT_TRUE(write_file_bytes(library, bytes));
    };
    struct Case {
        const char* what;
        std::function<ModeRun()> run;
        std::vector<std::string> expected_inputs;
    };
    const Case cases[] = {
        {"deleted", [&] { return remove_modules(library, {"BETA"}); }, {alpha}},
        {"replaced", [&] { return add(library, {new_beta}); }, {alpha, new_beta}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        damaged_library();
        const ModeRun run = one.run();
        ASSERT_EQ(run.status, 0) << run.said;
        ASSERT_TRUE(plain_build(expected, one.expected_inputs));
        EXPECT_EQ(file_bytes(library), file_bytes(expected));
        EXPECT_TRUE(temporary.empty());
    }
}

namespace {

// What a refusal's case prepares (the library, built or written), and its
// run, which puts the path of the object file its message names in
// `object`; in `said`, LIB and OBJ stand for the two paths.
using Folder = const PrivateFolder&;
struct RefusalCase {
    const char* what;
    std::function<void(Folder, const std::string& library)> prepare;
    std::function<ModeRun(Folder, const std::string& library, std::string& object)> run;
    std::string said;
};

std::string with_paths(std::string text, const std::string& library, const std::string& object)
{
    for (size_t at; (at = text.find("LIB")) != std::string::npos;) text.replace(at, 3, library);
    for (size_t at; (at = text.find("OBJ")) != std::string::npos;) text.replace(at, 3, object);
    return text;
}

void three_module_library(const PrivateFolder& folder, const std::string& library)
{
    std::vector<std::string> paths;
    for (const std::string name : {"ALPHA", "BETA", "GAMMA"}) {
        paths.push_back(folder.file(name + ".obj"));
        ASSERT_TRUE(write_file_bytes(paths.back(), object_module(name, {name + "_init"})));
    }
    ASSERT_TRUE(plain_build(library, paths));
}

// BETA, on page 4, with a record checksum that does not hold.
void damaged_module_library(const PrivateFolder& folder, const std::string& library)
{
    three_module_library(folder, library);
    Bytes bytes = file_bytes(library);
    bytes[4 * 256 + 5] ^= 0x01;
    ASSERT_TRUE(write_file_bytes(library, bytes));
}

// The header's module count one too high.
void damaged_structure_library(const PrivateFolder& folder, const std::string& library)
{
    three_module_library(folder, library);
    Bytes bytes = file_bytes(library);
    bytes[28] = 4;
    fix_checksum(bytes, 0);
    ASSERT_TRUE(write_file_bytes(library, bytes));
}

std::string new_object(const PrivateFolder& folder, const std::string& name, const Bytes& bytes)
{
    const std::string path = folder.file(name);
    EXPECT_TRUE(write_file_bytes(path, bytes));
    return path;
}

// An object module of exactly `size` bytes, filled up in place: padded_to
// copies the whole file for each record it adds.
Bytes large_object(const std::string& name, size_t size)
{
    Bytes object = object_module(name, {"b"});
    const Bytes filler = record(0x06, Bytes(252, 0x11));
    object.reserve(size);
    while (size - object.size() > 2 * filler.size())
        for (uint8_t byte : filler) object.push_back(byte);
    return padded_to(object, size);
}

}  // namespace

TEST(LibraryChange, RefusalLeavesTheLibraryAsItWas)
{
    const auto add_delta = [](Folder folder, const std::string& lib, std::string&) {
        return add(lib, {new_object(folder, "delta.obj", object_module("DELTA", {"d"}))});
    };
    const RefusalCase cases[] = {
        {"missing_module", three_module_library,
         [](Folder, const std::string& lib, std::string&) { return remove_modules(lib, {"BETA", "DELTA"}); },
         "no module DELTA in LIB; nothing was written.\n"},
        {"module_in_other_case", three_module_library,
         [](Folder, const std::string& lib, std::string&) { return remove_modules(lib, {"beta"}); },
         "no module beta in LIB; there is BETA; nothing was written.\n"},
        {"every_module_deleted", three_module_library,
         [](Folder, const std::string& lib, std::string&) {
             return remove_modules(lib, {"GAMMA", "ALPHA", "BETA"});
         },
         "LIB would be left without modules; nothing was written.\n"},
        {"damaged_module_kept", damaged_module_library,
         [](Folder, const std::string& lib, std::string&) { return remove_modules(lib, {"GAMMA"}); },
         "page 4, offset 0: module #1 BETA: record checksum does not hold\n"
         "module #1 BETA is damaged; nothing was written.\n"},
        {"damaged_structure", damaged_structure_library, add_delta,
         "page 0, offset 27: header counts 4 modules, the module directory holds 3\n"
         "LIB is damaged outside its module bodies; nothing was written.\n"},
        {"object_refused", three_module_library,
         [](Folder folder, const std::string& lib, std::string& object) {
             Bytes bad = object_module("DELTA", {"d"});
             bad[5] ^= 0x01;
             object = new_object(folder, "bad.obj", bad);
             return add(lib, {object});
         },
         "\nOBJ is unsupported file type.\n"},
        {"object_not_there", three_module_library,
         [](Folder folder, const std::string& lib, std::string& object) {
             object = folder.file("none.obj");
             return add(lib, {object});
         },
         "\ncan't open OBJ.\n"},
        {"library_name_holds_an_object_file",
         [](Folder, const std::string& lib) { ASSERT_TRUE(write_file_bytes(lib, object_module("ALPHA", {"a"}))); },
         add_delta, "\nLIB is an object file; it is not overwritten.\n"},
        {"two_files_of_one_module", three_module_library,
         [](Folder folder, const std::string& lib, std::string& object) {
             object = new_object(folder, "d1.obj", object_module("DELTA", {"d"}));
             return add(lib, {object, new_object(folder, "d2.obj", object_module("DELTA", {"e"}))});
         },
         "OBJ and OBJ2 both hold module DELTA; nothing was written.\n"},
        {"257_modules",
         [](Folder folder, const std::string& lib) {
             std::vector<std::string> paths;
             for (int i = 0; i < 256; ++i)
                 paths.push_back(new_object(folder, "m" + std::to_string(i) + ".obj",
                                            object_module("M" + std::to_string(i), {"s" + std::to_string(i)})));
             ASSERT_TRUE(plain_build(lib, paths));
         },
         add_delta, "too many object files\n"},
        // A library of more modules than a build takes is refused as the
        // build refuses them, whatever the change would leave.
        {"delete_from_257_modules",
         [](Folder, const std::string& lib) { ASSERT_TRUE(write_file_bytes(lib, crafted::library(257, 257))); },
         [](Folder, const std::string& lib, std::string&) { return remove_modules(lib, {"M00001"}); },
         "too many object files\n"},
        {"add_to_20000_modules",
         [](Folder, const std::string& lib) { ASSERT_TRUE(write_file_bytes(lib, crafted::library(20000, 20000))); },
         add_delta, "too many object files\n"},
        {"delete_from_2000_symbols",
         [](Folder, const std::string& lib) { ASSERT_TRUE(write_file_bytes(lib, crafted::library(256, 2000))); },
         [](Folder, const std::string& lib, std::string&) { return remove_modules(lib, {"M00001"}); },
         "page 96, offset 30: symbol directory holds 2000 symbols, more than 1999\n"
         "LIB is damaged outside its module bodies; nothing was written.\n"},
        // 1 header page, 1 page of each directory and 65,533 pages of BIG
        // make 65,536; one page more is past what 16-bit page numbers reach.
        {"65537_pages",
         [](Folder folder, const std::string& lib) {
             const Bytes big = large_object("BIG", 65533 * 256);
             ASSERT_TRUE(plain_build(lib, {new_object(folder, "big.obj", big)}));
             ASSERT_EQ(file_bytes(lib).size(), 65536u * 256);
         },
         add_delta, "library file too large\n"},
    };
    for (const RefusalCase& one : cases) {
        SCOPED_TRACE(one.what);
        const PrivateFolder folder;
        const OwnTemporaryFolder temporary(folder.path() / "tmp");
        const std::string library = folder.file("the.lib");
        one.prepare(folder, library);
        const Bytes before = file_bytes(library);
        std::string object;
        const ModeRun run = one.run(folder, library, object);
        EXPECT_EQ(run.status, 1);
        std::string said = one.said;
        for (size_t at; (at = said.find("OBJ2")) != std::string::npos;) said.replace(at, 4, folder.file("d2.obj"));
        EXPECT_EQ(run.said, with_paths(said, library, object));
        EXPECT_EQ(file_bytes(library), before);
        EXPECT_TRUE(temporary.empty());
    }
}

// Standard input cannot be written: refused before anything is read.
TEST(LibraryChange, StandardInputIsRefusedAsTheLibrary)
{
    const PrivateFolder folder;
    const std::string object = new_object(folder, "a.obj", object_module("A", {"a"}));
    const ModeRun added = add("-", {object});
    EXPECT_EQ(added.status, 1);
    EXPECT_EQ(added.said, "--add writes the library, so it cannot be - (standard input).\n");
    const ModeRun deleted = remove_modules("-", {"A"});
    EXPECT_EQ(deleted.status, 1);
    EXPECT_EQ(deleted.said, "--delete writes the library, so it cannot be - (standard input).\n");
}
