// What orvex does with what stands at the library's name: only a library
// (a file that begins with a library header record), an empty file or
// nothing is replaced, by a new file renamed over it, which keeps the old
// file's permission bits; an object file or any other file is refused and
// left alone; a symbolic link stays a link and the file it leads to is
// replaced; a hard-linked file is rewritten where it is, so that every link
// sees the library; a device or a pipe gets the library once it is whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "object_bytes.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string banner = "Orvex object module library builder\n";

// The first byte of a library header record, then anything: a damaged
// library, which a rebuild may replace.
const Bytes older_library = Bytes{0xE0} + text_bytes("an older library");

Bytes read_file(const std::string& path) { return file_bytes(path); }

void write_file(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(write_file_bytes(path, bytes)); }

class LibraryName : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = private_folder.file("");
        input = object_module("IN", {"in_entry"}) + record(0x06, Bytes(252, 1));
        write_file(folder + "in.obj", input);
        write_file(folder + "other.obj", object_module("OTHER", {"other_entry"}));
        ASSERT_EQ(run("reference.lib in.obj"), 0);
        reference = read_file(folder + "reference.lib");
        ASSERT_FALSE(reference.empty());
        fs::remove(folder + "reference.lib");
    }

    // Runs a bash command line in the folder, with $ORVEX for the tool; its
    // standard error goes to stderr.txt. Returns the exit status.
    int shell(const std::string& command_line)
    {
        write_file(folder + "command.sh", text_bytes("ORVEX='" + std::string(ORVEX_PATH) + "'\n" + command_line + "\n"));
        const std::string command = "cd '" + folder + "' && bash command.sh 2> stderr.txt";
        return exit_status_of(std::system(command.c_str()));
    }
    int run(const std::string& arguments) { return shell("umask 022 && exec $ORVEX " + arguments); }
    std::string stderr_text()
    {
        const Bytes bytes = read_file(folder + "stderr.txt");
        return std::string(bytes.begin(), bytes.end());
    }
    // Names of new files left beside a library.
    std::string leftovers()
    {
        std::string found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().find(".orvex-") != std::string::npos)
                found += entry.path().filename().string() + " ";
        return found;
    }
    std::string path(const std::string& name) { return folder + name; }

    PrivateFolder private_folder;  // other copies of the suite may run
    std::string folder;            // its path, with a separator at the end
    Bytes input;      // in.obj
    Bytes reference;  // the library of in.obj
};

struct NameCase {
    const char* what;
    const char* library;
    std::function<void()> setup;  // makes what stands at the name
    const char* refusal;          // the message's end after the name; null: replaced
};

TEST_F(LibraryName, OnlyALibraryIsReplaced)
{
    const char* const object_file = " is an object file; it is not overwritten.\n";
    const char* const other_file = " is not a library file; it is not overwritten.\n";
    Bytes damaged = input;
    damaged[5] ^= 0x01;  // a byte of the module header record: its checksum fails
    const NameCase cases[] = {
        {"one of the inputs", "in.obj", [] {}, object_file},
        {"an input by another path", "./in.obj", [] {}, object_file},
        {"an input through a symbolic link", "link.obj",
         [this] { fs::create_symlink("in.obj", path("link.obj")); }, object_file},
        {"an input through a hard link", "hard.obj",
         [this] { fs::create_hard_link(path("in.obj"), path("hard.obj")); }, object_file},
        {"another object file", "other.obj", [] {}, object_file},
        {"a damaged object file", "damaged.obj", [&] { write_file(path("damaged.obj"), damaged); }, other_file},
        {"an object file without exports", "bare.obj",
         [this] { write_file(path("bare.obj"), module_header("BARE")); }, other_file},
        {"a text file", "notes.txt",
         [this] { write_file(path("notes.txt"), text_bytes("input in.obj\n")); }, other_file},
        {"a text file through a symbolic link", "notes.lib",
         [this] {
             write_file(path("notes2.txt"), text_bytes("notes"));
             fs::create_symlink("notes2.txt", path("notes.lib"));
         },
         other_file},
        {"a file of one zero byte", "zero.lib", [this] { write_file(path("zero.lib"), {0x00}); }, other_file},
        // It may hold a library by its first byte: the library is written
        // whole beside it before the scan of the name refuses it.
        {"an object file that begins with a library header's type byte", "e0.obj",
         [this] { write_file(path("e0.obj"), record(0xE0, Bytes(40, 0x00)) + object_module("E0", {"e0"})); },
         object_file},
        {"a library", "old.lib", [this] { ASSERT_EQ(run("old.lib other.obj"), 0); }, nullptr},
        {"a damaged library: its header's type byte and text", "damaged.lib",
         [this] { write_file(path("damaged.lib"), older_library); }, nullptr},
        {"a file of the header's type byte alone", "e0.lib", [this] { write_file(path("e0.lib"), {0xE0}); },
         nullptr},
        {"an empty file", "empty.lib", [this] { write_file(path("empty.lib"), {}); }, nullptr},
        {"a missing file", "new.lib", [] {}, nullptr},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        ASSERT_EQ(read_file(path("in.obj")), input);
        const bool was_link = fs::is_symlink(path(c.library));
        const Bytes before = read_file(path(c.library));
        const int status = run(std::string(c.library) + " in.obj");
        if (c.refusal != nullptr) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(stderr_text(), banner + "\n" + c.library + c.refusal);
            EXPECT_EQ(read_file(path(c.library)), before);
            EXPECT_EQ(fs::is_symlink(path(c.library)), was_link);
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(stderr_text(), banner);
            EXPECT_EQ(read_file(path(c.library)), reference);
        }
        EXPECT_EQ(read_file(path("in.obj")), input);
        EXPECT_EQ(leftovers(), "");
        if (read_file(path("in.obj")) != input) write_file(path("in.obj"), input);
    }
}

TEST_F(LibraryName, UnreadableFileIsNotReplaced)
{
    write_file(path("locked.lib"), older_library);
    ASSERT_EQ(chmod(path("locked.lib").c_str(), 0200), 0);
    // Whoever may read every file (root) cannot make one unreadable.
    if (FILE* readable = fopen(path("locked.lib").c_str(), "rb")) {
        fclose(readable);
        GTEST_SKIP() << "this user reads a file of mode 0200";
    }
    EXPECT_EQ(run("locked.lib in.obj"), 1);
    EXPECT_EQ(stderr_text(), banner + "\nlocked.lib is not a library file; it is not overwritten.\n");
    ASSERT_EQ(chmod(path("locked.lib").c_str(), 0600), 0);
    EXPECT_EQ(read_file(path("locked.lib")), older_library);
}

TEST_F(LibraryName, PermissionBitsAreKept)
{
    // Old file's bits, or for a new file 0666 less the umask.
    struct ModeCase {
        const char* what;
        int old_mode;  // -1: no file at the name
        const char* umask;
        fs::perms expected;
    };
    const ModeCase cases[] = {
        {"0640 kept", 0640, "022", fs::perms(0640)},
        {"0600 kept", 0600, "022", fs::perms(0600)},
        {"0755 kept", 0755, "077", fs::perms(0755)},
        {"new file, umask 022", -1, "022", fs::perms(0644)},
        {"new file, umask 077", -1, "077", fs::perms(0600)},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path("lib.lib"));
        if (c.old_mode >= 0) {
            write_file(path("lib.lib"), older_library);
            ASSERT_EQ(chmod(path("lib.lib").c_str(), static_cast<mode_t>(c.old_mode)), 0);
        }
        EXPECT_EQ(shell(std::string("umask ") + c.umask + " && exec $ORVEX lib.lib in.obj"), 0);
        EXPECT_EQ(read_file(path("lib.lib")), reference);
        EXPECT_EQ(fs::status(path("lib.lib")).permissions() & fs::perms::mask, c.expected);
    }
}

TEST_F(LibraryName, EveryKindOfNameGetsTheLibrary)
{
    // A symbolic link, and a link to a link, stay as they are; the file
    // that they lead to is replaced by the library.
    write_file(path("target.lib"), older_library);
    fs::create_symlink("target.lib", path("link.lib"));
    fs::create_symlink("link.lib", path("link2.lib"));
    for (const char* name : {"link.lib", "link2.lib"}) {
        SCOPED_TRACE(name);
        write_file(path("target.lib"), older_library);
        EXPECT_EQ(run(std::string(name) + " in.obj"), 0);
        EXPECT_EQ(fs::read_symlink(path("link.lib")), "target.lib");
        EXPECT_EQ(fs::read_symlink(path("link2.lib")), "link.lib");
        EXPECT_EQ(read_file(path("target.lib")), reference);
    }

    // Both hard links keep sharing one file, which holds the library.
    write_file(path("first.lib"), older_library);
    fs::create_hard_link(path("first.lib"), path("second.lib"));
    EXPECT_EQ(run("first.lib in.obj"), 0);
    EXPECT_EQ(fs::hard_link_count(path("first.lib")), 2u);
    EXPECT_EQ(read_file(path("second.lib")), reference);

    // A device of the test's own where the system lets one be made.
    if (shell("mknod null c 1 3 2> /dev/null") == 0) {
        EXPECT_EQ(run("null in.obj"), 0);
        EXPECT_TRUE(fs::is_character_file(path("null")));
    }

    // Standard output on a pipe, through a link of the test's own: it
    // receives exactly the library's bytes.
    fs::create_symlink("/proc/self/fd/1", path("out"));
    EXPECT_EQ(shell("set -o pipefail && $ORVEX out in.obj | cat > piped.lib"), 0);
    EXPECT_EQ(stderr_text(), banner);
    EXPECT_EQ(read_file(path("piped.lib")), reference);
    EXPECT_EQ(shell("mkfifo fifo && { cat fifo > fifo.lib & } && $ORVEX fifo in.obj && wait"), 0);
    EXPECT_EQ(stderr_text(), banner);
    EXPECT_EQ(read_file(path("fifo.lib")), reference);
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_EQ(leftovers(), "");
}

TEST_F(LibraryName, FailedWriteKeepsTheLinkAndTheOldLibrary)
{
    // The new file beside the link's target is cut short at 1 KiB: the
    // link stays, the file it leads to keeps the old library, and nothing
    // is left beside it. A hard-linked file keeps it too.
    write_file(path("target.lib"), older_library);
    fs::create_symlink("target.lib", path("link.lib"));
    EXPECT_EQ(shell("trap '' XFSZ; ulimit -f 1; exec $ORVEX link.lib in.obj"), 1);
    EXPECT_EQ(stderr_text(), banner + "can't write link.lib\n");
    EXPECT_TRUE(fs::is_symlink(path("link.lib")));
    EXPECT_EQ(read_file(path("target.lib")), older_library);
    fs::create_hard_link(path("target.lib"), path("second.lib"));
    EXPECT_EQ(shell("trap '' XFSZ; ulimit -f 1; exec $ORVEX second.lib in.obj"), 1);
    EXPECT_EQ(read_file(path("target.lib")), older_library);
    EXPECT_EQ(fs::hard_link_count(path("target.lib")), 2u);
    EXPECT_EQ(leftovers(), "");
}

}  // namespace
