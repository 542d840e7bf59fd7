// The routine that every file orvex writes by name goes through, and the
// platform calls that it and --extract rest on, on the system it was built
// for: the same expectations hold on Linux and on Windows (Wine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform.h"
#include "replaced_file.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string text_of(const std::string& path)
{
    const std::vector<uint8_t> bytes = file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void write_text(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(write_file_bytes(path, std::vector<uint8_t>(text.begin(), text.end())));
}

std::vector<std::string> listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplacedFile, NameHoldsTheOldFileUntilTheNewOneIsWhole)
{
    // 250 bytes: with ".orvex-XXXXXX" after it, longer than a name may be.
    const std::string long_name = std::string(246, 'l') + ".lib";
    const struct {
        const char* what;
        std::string name;
        bool finished;  // else discarded after a failed write
    } cases[] = {
        {"finished", "lib.lib", true},
        {"discarded", "lib.lib", false},
        {"long name, finished", long_name, true},
        {"long name, discarded", long_name, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PrivateFolder folder;
        const std::string path = folder.file(c.name);
        write_text(path, "old");
        ReplacedFile file;
        ASSERT_TRUE(open_replaced_file(file, path.c_str(), REPLACE_ATOMICALLY));
        fputs("new", file.stream);
        fflush(file.stream);
        EXPECT_EQ(text_of(path), "old") << "written beside the name, not into it";
        if (c.finished)
            EXPECT_TRUE(finish_replaced_file(file));
        else
            discard_replaced_file(file);
        EXPECT_EQ(text_of(path), c.finished ? "new" : "old");
        EXPECT_EQ(listing(folder.path()), std::vector<std::string>{c.name});
    }
}

// What a user finds beside the name while it is written (or after the run
// was killed): the name and ".orvex-XXXXXX", with as much of the name's
// last part as fits into a name (255 bytes here, 255 UTF-16 units on
// Windows), never cut inside a character; in the current folder as in any
// other.
TEST(ReplacedFile, NewFileBesideKeepsAsMuchOfTheNameAsFits)
{
    // U+1F600: four bytes of UTF-8, two UTF-16 units.
    const std::string four_byte_character = "\xF0\x9F\x98\x80";
    const struct {
        const char* what;
        std::string name;
        size_t kept;  // bytes of the name before ".orvex-"
        bool relative;
    } cases[] = {
        {"short", "lib.lib", 7, false},
        {"242 bytes, the longest kept whole", std::string(242, 'n'), 242, false},
        {"243 bytes", std::string(243, 'n'), 242, false},
        {"250 bytes", std::string(250, 'n'), 242, false},
        {"250 bytes in the current folder", std::string(250, 'n'), 242, true},
        {"a character across the cut", std::string(241, 'n') + four_byte_character + "nn", 241, false},
#ifndef _WIN32
        // Bytes that are no UTF-8 (a name only POSIX systems can hold): no
        // byte of it begins a character, so none of it is kept.
        {"250 bytes that begin no character, in the current folder", std::string(250, '\x80'), 0, true},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PrivateFolder folder;
        const fs::path before = fs::current_path();
        fs::current_path(folder.path());
        // Spelled in UTF-8, as the tools are given names on every system.
        const std::string path = c.relative ? c.name : folder.path().u8string() + "/" + c.name;
        ReplacedFile file;
        ASSERT_TRUE(open_replaced_file(file, path.c_str(), REPLACE_ATOMICALLY));
        const std::vector<std::string> beside = listing(folder.path());
        discard_replaced_file(file);
        fs::current_path(before);
        ASSERT_EQ(beside.size(), 1u);
        const std::string& made = beside[0];
        EXPECT_EQ(made.substr(0, c.kept), c.name.substr(0, c.kept));
        EXPECT_EQ(made.size(), c.kept + 13) << made;
        EXPECT_EQ(made.substr(c.kept, 7), ".orvex-") << made;
    }
}

// A file that the discard cannot remove (here a folder put in its place)
// is named for the caller to report; one already gone is no failure. The
// reason of the write that failed stays in errno.
TEST(ReplacedFile, FileThatCannotBeRemovedIsNamed)
{
    const struct {
        const char* what;
        WritePlace place;
        bool folder_put_there;  // else the file is gone already
    } cases[] = {
        {"beside the name", REPLACE_ATOMICALLY, true},
        {"in place", WRITE_IN_PLACE, true},
        {"beside the name, gone already", REPLACE_ATOMICALLY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PrivateFolder folder;
        const std::string path = folder.file("lib.lib");
        write_text(path, "old");
        ReplacedFile file;
        ASSERT_TRUE(open_replaced_file(file, path.c_str(), c.place));
        const std::string made = c.place == REPLACE_ATOMICALLY ? file.temporary_path : path;
        ASSERT_FALSE(made.empty());
        fclose(file.stream);
        file.stream = nullptr;
        fs::remove(fs::u8path(made));
        if (c.folder_put_there) {
            fs::create_directory(fs::u8path(made));
            write_text(made + "/inside", "x");
        }
        errno = EDOM;  // the reason of the failed write, for the caller's message
        EXPECT_EQ(discard_replaced_file(file), !c.folder_put_there);
        EXPECT_EQ(errno, EDOM) << "the failed removal's reason must not replace it";
        EXPECT_EQ(file.left_behind, c.folder_put_there ? made : std::string());
        fs::remove_all(fs::u8path(made));
    }
}

// A rename needs no right to write the file it replaces; the routine asks
// for that right as writing in place would.
TEST(ReplacedFile, ReadOnlyFileIsNotReplaced)
{
    const PrivateFolder folder;
    const std::string path = folder.file("lib.lib");
    write_text(path, "old");
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(path, writable, fs::perm_options::remove);
    FILE* anyway = open_file(path.c_str(), "r+b");
    ReplacedFile file;
    const bool opened = anyway == nullptr && open_replaced_file(file, path.c_str(), REPLACE_ATOMICALLY);
    if (anyway != nullptr) fclose(anyway);
    if (opened) discard_replaced_file(file);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    if (anyway != nullptr) GTEST_SKIP() << "this process may write a read-only file (root)";
    EXPECT_FALSE(opened);
    EXPECT_EQ(text_of(path), "old");
    EXPECT_EQ(listing(folder.path()), std::vector<std::string>{"lib.lib"});
}

TEST(ReplacedFile, EmptyNameIsNoFile)
{
    const PrivateFolder folder;
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    ReplacedFile file;
    const bool opened = open_replaced_file(file, "", REPLACE_ATOMICALLY);
    fs::current_path(before);
    EXPECT_FALSE(opened);
    EXPECT_EQ(listing(folder.path()), std::vector<std::string>{});
}

TEST(ReplacedFile, SameFileByAnyPathOrLink)
{
    const PrivateFolder folder;
    const std::string library = folder.file("lib.lib");
    write_text(library, "library");
    write_text(folder.file("other.lib"), "library");
    std::error_code no_hard_link, no_symbolic_link;
    fs::create_hard_link(library, folder.file("hard.lib"), no_hard_link);
    fs::create_symlink(library, folder.file("symbolic.lib"), no_symbolic_link);
    FILE* stream = open_file(library.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    const struct {
        std::string name;
        bool same;
        bool can_be_made;
    } cases[] = {
        {library, true, true},
        {(folder.path() / "." / "lib.lib").string(), true, true},
        {folder.file("hard.lib"), true, !no_hard_link},
        {folder.file("symbolic.lib"), true, !no_symbolic_link},
        {folder.file("other.lib"), false, true},
        {folder.file("absent.lib"), false, true},
        {folder.path().string(), false, true},
    };
    for (const auto& c : cases) {
        if (!c.can_be_made) {
            std::cout << "skipped: " << c.name << " cannot be made here\n";
            continue;
        }
        EXPECT_EQ(is_same_file(stream, c.name.c_str()), c.same) << c.name;
    }
    fclose(stream);
}

// The real name of the file that a name stands for, where it differs from
// it other than by the case of letters.
TEST(ReplacedFile, AnotherNameOfAFile)
{
    const PrivateFolder folder;
    const std::string long_name = folder.file("verylongname_blink.obj");
    write_text(long_name, "x");
    std::vector<std::string> one_file = {long_name, folder.file("VERYLONGNAME_BLINK.OBJ")};
    std::string real_name;
    for (const std::string& name : one_file) EXPECT_FALSE(is_another_name(name.c_str(), real_name)) << name;
    EXPECT_FALSE(is_another_name(folder.file("absent.obj").c_str(), real_name));
#ifdef _WIN32
    wchar_t short_path[MAX_PATH];
    const std::wstring wide_long = fs::u8path(long_name).wstring();
    if (GetShortPathNameW(wide_long.c_str(), short_path, MAX_PATH) == 0 ||
        fs::path(short_path).filename() == fs::path(wide_long).filename())
        GTEST_SKIP() << "no 8.3 short names on this volume";
    const std::string short_name = fs::path(short_path).u8string();
    EXPECT_TRUE(is_another_name(short_name.c_str(), real_name)) << short_name;
    EXPECT_EQ(real_name, "verylongname_blink.obj");
#endif
}

}  // namespace
