// Runs the built orvex and reads the library back with the tools' reader:
// the header, both directories, the page numbers and every module body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "builder_run.h"
#include "builder_tables.h"
#include "library_modes.h"
#include "library_one_pass.h"
#include "library_reader.h"
#include "object_bytes.h"
#include "input_file.h"
#include "test_support.h"

namespace {

Bytes read_file(const std::string& path) { return file_bytes(path); }

void write_file(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(write_file_bytes(path, bytes)); }

struct ModuleRow {
    int first_page;
    int page_count;
    std::string name;
};
struct SymbolRow {
    int module_number;
    std::string name;
};

struct LibraryView {
    int module_count = 0;
    int symbol_count = 0;
    std::vector<ModuleRow> modules;
    std::vector<SymbolRow> symbols;
    size_t bodies_page = 0;
};

// The library through the tools' own reader, which must find no problem.
LibraryView read_library_view(const std::string& path)
{
    LibraryView out;
    FILE* stream = open_input_file(path.c_str());
    EXPECT_NE(stream, nullptr) << path;
    if (stream == nullptr) return out;
    Library library;
    EXPECT_TRUE(read_library(stream, library));
    check_library_bodies(stream, library);
    fclose(stream);
    for (const LibraryProblem& problem : library.problems)
        ADD_FAILURE() << "at " << problem.offset << ": " << describe_library_problem(library, problem);
    out.module_count = library.header.module_count;
    out.symbol_count = library.header.symbol_count;
    for (size_t k = 0; k < library.modules.size(); ++k)
        out.modules.push_back({library.modules[k].first_page, library.modules[k].page_count,
                               library_module_name(library, k)});
    for (size_t i = 0; i < library.symbols.size(); ++i)
        out.symbols.push_back({library.symbols[i].module_number, library_symbol_name(library, i)});
    out.bodies_page = static_cast<size_t>(library.bodies_page);
    return out;
}

struct InputModule {
    std::string path;
    std::string name;
    std::vector<std::string> symbols;
};

bool unsigned_less(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// Everything a library of these inputs must show, checked from its bytes.
void check_library(const std::string& library_path, const std::vector<InputModule>& inputs)
{
    const Bytes lib = read_file(library_path);
    ASSERT_FALSE(lib.empty());
    const LibraryView view = read_library_view(library_path);
    ASSERT_EQ(view.module_count, static_cast<int>(inputs.size()));
    ASSERT_EQ(view.modules.size(), inputs.size());
    ASSERT_EQ(static_cast<int>(view.symbols.size()), view.symbol_count);

    std::map<std::string, const InputModule*> by_name;
    for (const InputModule& m : inputs) by_name[m.name] = &m;
    size_t next_page = view.bodies_page;
    std::multimap<std::string, std::string> expected_exports, listed_exports;
    for (const InputModule& m : inputs)
        for (const std::string& s : m.symbols) expected_exports.insert({s, m.name});

    for (size_t k = 0; k < view.modules.size(); ++k) {
        const ModuleRow& row = view.modules[k];
        if (k > 0) {
            EXPECT_FALSE(unsigned_less(row.name, view.modules[k - 1].name)) << "module order at " << k;
        }
        ASSERT_TRUE(by_name.count(row.name)) << row.name;
        const Bytes object = read_file(by_name[row.name]->path);
        EXPECT_EQ(static_cast<size_t>(row.first_page), next_page) << row.name;
        EXPECT_EQ(static_cast<size_t>(row.page_count), (object.size() + 255) / 256) << row.name;
        const size_t at = static_cast<size_t>(row.first_page) * 256;
        ASSERT_LE(at + row.page_count * 256, lib.size());
        EXPECT_TRUE(std::equal(object.begin(), object.end(), lib.begin() + at)) << "body of " << row.name;
        for (size_t i = at + object.size(); i < at + row.page_count * 256u; ++i) ASSERT_EQ(lib[i], 0);
        next_page = row.first_page + row.page_count;
    }
    EXPECT_EQ(lib.size(), next_page * 256) << "nothing after the last body";

    for (size_t i = 0; i < view.symbols.size(); ++i) {
        const SymbolRow& row = view.symbols[i];
        if (i > 0) {
            EXPECT_FALSE(unsigned_less(row.name, view.symbols[i - 1].name)) << "symbol order at " << i;
        }
        ASSERT_LT(static_cast<size_t>(row.module_number), view.modules.size());
        listed_exports.insert({row.name, view.modules[row.module_number].name});
    }
    EXPECT_EQ(listed_exports, expected_exports);
}

int run_orvex(const std::string& arguments)
{
    const std::string command = std::string(ORVEX_PATH) + " " + arguments + " 2>/dev/null";
    return exit_status_of(std::system(command.c_str()));
}

TEST(OrvexLibrary, OfTheSamples)
{
    const std::string samples = SAMPLES_DIR;
    const std::vector<InputModule> inputs = {
        {samples + "/uart.obj", "UART", {"uart_init", "uart_putc", "uart_getc"}},
        {samples + "/blink.obj", "BLINK", {"blink_init", "blink_toggle"}},
        {samples + "/timer.obj", "TIMER0", {"timer_start", "timer_stop"}},
        {samples + "/crc.obj", "CRC16", {"crc16_update"}},
    };
    const PrivateFolder folder;
    const std::string library = folder.file("samples.lib");
    std::string arguments = library;
    for (const InputModule& m : inputs) arguments += " " + m.path;
    ASSERT_EQ(run_orvex(arguments), 0);
    check_library(library, inputs);
}

// Enough modules and symbols for directories of several records and pages,
// bodies of many sizes, and a module name that two files share.
TEST(OrvexLibrary, OfManyGeneratedModules)
{
    std::vector<InputModule> inputs;
    std::string arguments;
    const PrivateFolder folder;
    const std::string library = folder.file("many.lib");
    arguments = library;
    for (int i = 0; i < 60; ++i) {
        InputModule m;
        m.path = folder.file("gen_" + std::to_string(i) + ".obj");
        m.name = "module_" + std::string(static_cast<size_t>(i % 7) * 3, 'x') + std::to_string(99 - i);
        for (int s = 0; s < 4; ++s) m.symbols.push_back("sym_" + std::to_string((i * 37 + s * 11) % 97) + "_" + std::to_string(i));
        Bytes file = object_module(m.name, m.symbols);
        // Filler records to sizes on both sides of page boundaries.
        const size_t target = 200 + static_cast<size_t>(i) * 97;
        while (file.size() + 3 < target) {
            const size_t body = std::min<size_t>(target - file.size() - 3, 252);
            file = file + record(0x06, Bytes(body, static_cast<uint8_t>(i)));
        }
        write_file(m.path, file);
        inputs.push_back(m);
        arguments += " " + m.path;
    }
    ASSERT_EQ(run_orvex(arguments), 0);
    check_library(library, inputs);
    const LibraryView view = read_library_view(library);
    EXPECT_GT(view.bodies_page, 4u) << "directories of several pages";
}

// Failed writes: the run says which file failed and removes a partial
// library only when it is a regular file of its own making.
class OrvexWriteFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = private_folder.path().string() + "/";
        // 700 and 1300 bytes: 3 and 6 pages of bodies.
        Bytes small = object_module("small", {"s1"});
        small = small + record(0x06, Bytes(252, 1)) + record(0x06, Bytes(252, 2));
        Bytes large = object_module("large", {"l1", "l2"});
        for (int i = 0; i < 5; ++i) large = large + record(0x06, Bytes(252, 3));
        write_file(folder + "small.obj", small);
        write_file(folder + "large.obj", large);
    }

    // Runs orvex in the folder; with limit_kib, files may grow to that size
    // only (bash counts in KiB), and a write past it fails (the signal is
    // ignored).
    int run(const std::string& arguments, int limit_kib = 0, const std::string& piped_in = "")
    {
        std::string command = "cd " + folder + " && ";
        if (!piped_in.empty()) command += "cat " + piped_in + " | ";
        if (limit_kib > 0) command += "trap '' XFSZ; ulimit -f " + std::to_string(limit_kib) + "; ";
        command += "exec " + std::string(ORVEX_PATH) + " " + arguments + " 2> stderr.txt";
        const int status = std::system(("bash -c \"" + command + "\"").c_str());
        return exit_status_of(status);
    }
    std::string stderr_text()
    {
        const Bytes bytes = read_file(folder + "stderr.txt");
        return std::string(bytes.begin(), bytes.end());
    }
    const PrivateFolder private_folder;
    std::string folder;
};

const std::string banner = "Orvex object module library builder\n";

TEST_F(OrvexWriteFailure, DeviceIsNeverRemoved)
{
    // A full device of the test's own, on a tmpfs in a private mount
    // namespace, where root may make one: the machine's own devices are
    // never the test's to write.
    if (std::system("unshare --mount --propagation private true 2> /dev/null") != 0)
        GTEST_SKIP() << "needs root and unshare --mount to make a device node of the test's own";
    std::filesystem::create_directory(folder + "dev");
    const std::string script = "mount -t tmpfs tmpfs dev && mknod dev/full c 1 7 || exit 77; " +
                               std::string(ORVEX_PATH) +
                               " dev/full small.obj 2> stderr.txt; status=$?; test -c dev/full || exit 3; exit $status";
    const int status = exit_status_of(
        std::system(("cd " + folder + " && unshare --mount --propagation private sh -c '" + script + "'").c_str()));
    if (status == 77) GTEST_SKIP() << "no device node can be made on a tmpfs here";
    EXPECT_EQ(status, 1) << "3: the device is gone";
    EXPECT_EQ(stderr_text(), banner + "can't write dev/full\n");
}

TEST_F(OrvexWriteFailure, FailedRebuildLeavesTheOldLibrary)
{
    // The library would have 1 + 1 + 1 + 3 pages, 1536 bytes, past 1 KiB:
    // the new file beside the old one cannot be written whole.
    // Only a library is replaced: the old one here is its header's first
    // byte and some text.
    const Bytes older_library = Bytes{0xE0} + text_bytes("an older library");
    write_file(folder + "lib.lib", older_library);
    EXPECT_EQ(run("lib.lib small.obj", 1), 1);
    EXPECT_EQ(stderr_text(), banner + "can't write lib.lib\n");
    EXPECT_EQ(read_file(folder + "lib.lib"), older_library);
    // Nothing else is left in the folder: no new file beside the old one.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"large.obj", "lib.lib", "small.obj", "stderr.txt"}));
    // Within the limit the same run succeeds.
    EXPECT_EQ(run("lib.lib small.obj", 2), 0);
    EXPECT_EQ(std::filesystem::file_size(folder + "lib.lib"), 1536u);
}

TEST_F(OrvexWriteFailure, LibraryForAPipeIsWrittenWholeFirst)
{
    // A name that leads to standard output: the library goes to a
    // temporary file first, and 6 pages of bodies do not fit one of 1 KiB,
    // so the pipe gets nothing at all; within the limit it gets the whole.
    std::filesystem::create_symlink("/proc/self/fd/1", folder + "out");
    EXPECT_EQ(run("out large.obj > got.lib", 1), 1);
    EXPECT_EQ(stderr_text(), banner + "can't write temporary file.\n");
    EXPECT_TRUE(read_file(folder + "got.lib").empty());
    EXPECT_EQ(run("out large.obj | cat > got.lib", 0), 0);
    EXPECT_EQ(run("ref.lib large.obj", 0), 0);
    EXPECT_EQ(read_file(folder + "got.lib"), read_file(folder + "ref.lib"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "out"));
}

TEST_F(OrvexWriteFailure, LargeLibraryThatDoesNotFitLeavesTheOldOne)
{
    // 2400 records of 255 bytes, about 600 KiB of bodies: past a limit of
    // 512 KiB, where the new file beside the old library is cut short.
    Bytes huge = object_module("huge", {"h1"});
    const Bytes filler = record(0x06, Bytes(252, 4));
    huge.reserve(huge.size() + 2400 * filler.size());
    for (int i = 0; i < 2400; ++i) huge = std::move(huge) + filler;
    write_file(folder + "huge.obj", huge);
    const Bytes older_library = Bytes{0xE0} + text_bytes("an older library");
    write_file(folder + "lib.lib", older_library);
    EXPECT_EQ(run("lib.lib huge.obj", 512), 1);
    EXPECT_EQ(stderr_text(), banner + "can't write lib.lib\n");
    EXPECT_EQ(read_file(folder + "lib.lib"), older_library);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"huge.obj", "large.obj", "lib.lib", "small.obj", "stderr.txt"}));
}

TEST_F(OrvexWriteFailure, LibraryNamedLikeAFolderIsLeftAlone)
{
    std::filesystem::create_directory(folder + "lib.lib");
    write_file(folder + "lib.lib/inside", text_bytes("kept"));
    EXPECT_EQ(run("lib.lib small.obj"), 1);
    EXPECT_EQ(stderr_text(), banner + "can't create lib.lib\n");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "lib.lib"));
    EXPECT_EQ(read_file(folder + "lib.lib/inside"), text_bytes("kept"));
}

TEST_F(OrvexWriteFailure, ObjectFromAPipeIsReadOnce)
{
    // /dev/stdin on a pipe can be read only once: the scan keeps a copy,
    // and the library is the one built from the file. Also as the last of
    // several object files, and through --add.
    EXPECT_EQ(run("ref.lib small.obj large.obj"), 0);
    for (const std::string arguments : {"piped.lib large.obj /dev/stdin", "piped.lib /dev/stdin large.obj"}) {
        SCOPED_TRACE(arguments);
        std::filesystem::remove(folder + "piped.lib");
        EXPECT_EQ(run(arguments, 0, "small.obj"), 0);
        EXPECT_EQ(stderr_text(), banner);
        EXPECT_EQ(read_file(folder + "piped.lib"), read_file(folder + "ref.lib"));
    }
    EXPECT_EQ(run("added.lib large.obj"), 0);
    EXPECT_EQ(run("--add added.lib /dev/stdin", 0, "small.obj"), 0);
    EXPECT_EQ(read_file(folder + "added.lib"), read_file(folder + "ref.lib"));
}

}  // namespace

// The run itself, in this process, with an object file changed between its
// scan and the copy of its body: to other bytes of the same length, or cut
// short. The run refuses, the old library stays as it was and nothing is
// left beside it; a build of --add the same.
namespace changed_input {

std::string changing_path;
Bytes changed_bytes;

void change_the_object() { ASSERT_TRUE(write_file_bytes(changing_path, changed_bytes)); }

struct Change {
    const char* name;
    bool through_add;
    bool same_length;
};

void PrintTo(const Change& change, std::ostream* os) { *os << change.name; }

class ObjectChangedWhileBuilding : public ::testing::TestWithParam<Change> {};

TEST_P(ObjectChangedWhileBuilding, IsRefusedAndTheOldLibraryKept)
{
    const Change& change = GetParam();
    const PrivateFolder private_folder;
    const std::string folder = private_folder.path().string() + "/";
    const Bytes kept = object_module("kept", {"k1"}) + record(0x06, Bytes(252, 1));
    const Bytes changing = object_module("moved", {"m1"}) + record(0x06, Bytes(252, 2));
    write_file(folder + "kept.obj", kept);
    write_file(folder + "moved.obj", changing);
    changing_path = folder + "moved.obj";
    changed_bytes = changing;
    if (change.same_length)
        changed_bytes[changed_bytes.size() - 2] ^= 0x55;  // a filler byte: the same length
    else
        changed_bytes.resize(changed_bytes.size() - 1);
    const std::string library = folder + "lib.lib";
    std::string kept_path = folder + "kept.obj";
    std::string library_name = library;
    char program[] = "orvex";
    // The run expects the tables of a new process.
    reset_builder_tables();
    if (change.through_add) {
        char* build[] = {program, library_name.data(), kept_path.data()};
        testing::internal::CaptureStderr();
        ASSERT_EQ(run_builder(3, build, BUILD_FROM_NAMES), 0);
        testing::internal::GetCapturedStderr();
    } else {
        write_file(library, Bytes{0xE0} + text_bytes("an older library"));
    }
    const Bytes old_library = read_file(library);

    before_bodies_are_copied = change_the_object;
    testing::internal::CaptureStderr();
    int status;
    if (change.through_add) {
        char* objects[] = {changing_path.data()};
        status = run_library_add(library.c_str(), 1, objects);
    } else {
        reset_builder_tables();
        char* build[] = {program, library_name.data(), kept_path.data(), changing_path.data()};
        status = run_builder(4, build, BUILD_FROM_NAMES);
    }
    const std::string message = testing::internal::GetCapturedStderr();
    before_bodies_are_copied = nullptr;

    EXPECT_EQ(status, 1);
    const std::string expected = "\n" + changing_path + " changed while building.\n";
    ASSERT_GE(message.size(), expected.size());
    EXPECT_EQ(message.substr(message.size() - expected.size()), expected);
    EXPECT_EQ(read_file(library), old_library);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"kept.obj", "lib.lib", "moved.obj"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectChangedWhileBuilding,
                         ::testing::Values(Change{"build_other_bytes_same_length", false, true},
                                           Change{"build_cut_short", false, false},
                                           Change{"add_other_bytes_same_length", true, true}),
                         [](const ::testing::TestParamInfo<Change>& row) { return std::string(row.param.name); });

}  // namespace changed_input

