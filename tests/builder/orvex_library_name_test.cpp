// What orvex does with what stands at the library's name: an object file
// is refused and left alone; a library, another file or nothing is
// replaced by a new file renamed over it, which keeps the old file's
// permission bits; a device, a pipe, a symbolic link and a hard-linked
// file are written in place.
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
    bool refused;
};

TEST_F(LibraryName, ObjectFilesAreNeverOverwritten)
{
    const NameCase cases[] = {
        {"one of the inputs", "in.obj", [] {}, true},
        {"an input by another path", "./in.obj", [] {}, true},
        {"an input through a symbolic link", "link.obj",
         [this] { fs::create_symlink("in.obj", path("link.obj")); }, true},
        {"an input through a hard link", "hard.obj",
         [this] { fs::create_hard_link(path("in.obj"), path("hard.obj")); }, true},
        {"another object file", "other.obj", [] {}, true},
        {"a library", "old.lib",
         [this] { ASSERT_EQ(run("old.lib other.obj"), 0); }, false},
        {"an empty file", "empty.lib", [this] { write_file(path("empty.lib"), {}); }, false},
        {"a text file", "notes.txt",
         [this] { write_file(path("notes.txt"), text_bytes("input in.obj\n")); }, false},
        {"a missing file", "new.lib", [] {}, false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        ASSERT_EQ(read_file(path("in.obj")), input);
        const bool was_link = fs::is_symlink(path(c.library));
        const Bytes before = read_file(path(c.library));
        const int status = run(std::string(c.library) + " in.obj");
        if (c.refused) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(stderr_text(), banner + "\n" + c.library + " is an object file; it is not overwritten.\n");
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
            write_file(path("lib.lib"), text_bytes("an older library"));
            ASSERT_EQ(chmod(path("lib.lib").c_str(), static_cast<mode_t>(c.old_mode)), 0);
        }
        EXPECT_EQ(shell(std::string("umask ") + c.umask + " && exec $ORVEX lib.lib in.obj"), 0);
        EXPECT_EQ(read_file(path("lib.lib")), reference);
        EXPECT_EQ(fs::status(path("lib.lib")).permissions() & fs::perms::mask, c.expected);
    }
}

TEST_F(LibraryName, LinksDevicesAndPipesAreWrittenInPlace)
{
    // A symbolic link stays a link; the file it leads to gets the library.
    write_file(path("target.lib"), text_bytes("an older library"));
    fs::create_symlink("target.lib", path("link.lib"));
    EXPECT_EQ(run("link.lib in.obj"), 0);
    EXPECT_TRUE(fs::is_symlink(path("link.lib")));
    EXPECT_EQ(read_file(path("target.lib")), reference);

    // Both hard links keep sharing one file, which holds the library.
    write_file(path("first.lib"), text_bytes("an older library"));
    fs::create_hard_link(path("first.lib"), path("second.lib"));
    EXPECT_EQ(run("first.lib in.obj"), 0);
    EXPECT_EQ(fs::hard_link_count(path("first.lib")), 2u);
    EXPECT_EQ(read_file(path("second.lib")), reference);

    if (fs::is_character_file("/dev/null")) {
        EXPECT_EQ(run("/dev/null in.obj"), 0);
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
    }

    // A pipe cannot be positioned: it receives exactly the library's bytes.
    EXPECT_EQ(shell("set -o pipefail && $ORVEX /dev/stdout in.obj | cat > piped.lib"), 0);
    EXPECT_EQ(stderr_text(), banner);
    EXPECT_EQ(read_file(path("piped.lib")), reference);
    EXPECT_EQ(shell("mkfifo fifo && { cat fifo > fifo.lib & } && $ORVEX fifo in.obj && wait"), 0);
    EXPECT_EQ(stderr_text(), banner);
    EXPECT_EQ(read_file(path("fifo.lib")), reference);
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_EQ(leftovers(), "");
}

TEST_F(LibraryName, FailedWriteInPlaceKeepsALink)
{
    // Written in place, a failed write removes no link: the link stays and
    // the file it leads to holds what was written (1 KiB of the library).
    write_file(path("target.lib"), text_bytes("an older library"));
    fs::create_symlink("target.lib", path("link.lib"));
    EXPECT_EQ(shell("trap '' XFSZ; ulimit -f 1; exec $ORVEX link.lib in.obj"), 1);
    EXPECT_EQ(stderr_text(), banner + "can't write link.lib\n");
    EXPECT_TRUE(fs::is_symlink(path("link.lib")));
    EXPECT_EQ(fs::file_size(path("target.lib")), 1024u);
}

}  // namespace
