// The platform layer, through its declarations only, on the system it was
// built for: the same expectations hold on Linux and on Windows (Wine).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "beside_name.h"
#include "platform.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The device that takes every write and gives no byte.
#ifdef _WIN32
const char null_device[] = "NUL";
#else
const char null_device[] = "/dev/null";
#endif

// A folder private to this test process, removed afterwards.
class Platform : public ::testing::Test {
protected:
    // The UTF-8 name that the tools would be given.
    std::string name_of(const std::string& utf8_leaf) const
    {
        const std::string base = folder.u8string();
        return base + "/" + utf8_leaf;
    }
    static std::string contents(const std::string& utf8_name)
    {
        std::ifstream in(fs::u8path(utf8_name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void write(const std::string& utf8_name, const std::string& bytes)
    {
        std::ofstream(fs::u8path(utf8_name), std::ios::binary) << bytes;
    }
    PrivateFolder private_folder;
    const fs::path folder = private_folder.path();
};

TEST_F(Platform, NonAsciiNameIsTheRealName)
{
    const std::string name = name_of("m\xC3\xB3" "dulo_\xE6\xA8\xA1.obj");  // módulo_模.obj
    FILE* out = open_file(name.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fputs("a\nb", out);
    ASSERT_EQ(fclose(out), 0);
    // The system sees the same name, spelled as UTF-8 by the tools.
    EXPECT_TRUE(fs::exists(fs::u8path(name)));
    EXPECT_EQ(contents(name), "a\nb") << "binary mode: no byte translated";
    EXPECT_EQ(path_info(name.c_str()).kind, PATH_REGULAR);
    EXPECT_TRUE(remove_file(name.c_str()));
    EXPECT_EQ(path_info(name.c_str()).kind, PATH_ABSENT);
    EXPECT_FALSE(remove_file(name.c_str()));
}

// A subcommand file saved by a Windows editor holds its names in the ANSI
// code page; bytes that are not UTF-8 are read so there.
TEST_F(Platform, NameInTheAnsiCodePageOnWindows)
{
#ifdef _WIN32
    if (GetACP() != 1252)
        GTEST_SKIP() << "the ANSI code page here is " << GetACP() << ", not 1252";
    const std::string name = name_of("caf\xE9.obj");  // café.obj in code page 1252
    FILE* out = open_file(name.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(fclose(out), 0);
    EXPECT_TRUE(fs::exists(fs::u8path(name_of("caf\xC3\xA9.obj"))));
    EXPECT_TRUE(remove_file(name.c_str()));
#else
    GTEST_SKIP() << "names are bytes here";
#endif
}

TEST_F(Platform, WhatStandsAtAName)
{
    const std::string file = name_of("file");
    const std::string second_link = name_of("second");
    write(file, "x");
    fs::create_hard_link(fs::u8path(file), fs::u8path(second_link));
    const struct {
        std::string name;
        PathKind kind;
        unsigned long long link_count;
    } cases[] = {
        {file, PATH_REGULAR, 2},
        {name_of("absent"), PATH_ABSENT, 0},
        {folder.u8string(), PATH_DIRECTORY, 0},
        {null_device, PATH_OTHER, 0},
    };
    for (const auto& c : cases) {
        const PathInfo info = path_info(c.name.c_str());
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.link_count, c.link_count) << c.name;
    }
}

TEST_F(Platform, WhatALeadsToRegularFileFollows)
{
    const std::string file = name_of("file");
    write(file, "x");
    const struct {
        std::string name;
        bool regular;
    } cases[] = {
        {file, true},
        {name_of("absent"), false},
        {folder.u8string(), false},
        {null_device, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leads_to_regular_file(c.name.c_str()), c.regular) << c.name;
}

TEST_F(Platform, LinkIsNotFollowed)
{
    const std::string file = name_of("target");
    const std::string link = name_of("link");
    write(file, "x");
    std::error_code error;
    fs::create_symlink(fs::u8path(file), fs::u8path(link), error);
    if (error || !fs::is_symlink(fs::u8path(link)))
        GTEST_SKIP() << "no symbolic link can be made here";
    EXPECT_EQ(path_info(link.c_str()).kind, PATH_LINK);
    EXPECT_TRUE(leads_to_regular_file(link.c_str()));
}

TEST_F(Platform, FolderOpensForReadingAndIsToldApart)
{
    FILE* stream = open_file(folder.u8string().c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(is_directory_stream(stream));
    fclose(stream);
    const std::string file = name_of("plain");
    write(file, "x");
    stream = open_file(file.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(is_directory_stream(stream));
    fclose(stream);
}

// A terminal is what shows content as dots; a file or a device is none.
// (The Windows C library's _isatty would call NUL a terminal.) Terminals
// themselves: terminal_output and, on Windows, the console test.
TEST_F(Platform, FileAndNullDeviceAreNoTerminal)
{
    FILE* temporary = open_temporary_file();
    ASSERT_NE(temporary, nullptr);
    EXPECT_FALSE(is_terminal(temporary));
    fclose(temporary);
    FILE* device = open_file(null_device, "wb");
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(is_terminal(device));
    fclose(device);
}

TEST_F(Platform, SizePastFourGiBIsWhole)
{
    const std::string file = name_of("large");
    write(file, "");
    const unsigned long long size = (5ull << 30) + 3;
    std::error_code error;
    fs::resize_file(fs::u8path(file), size, error);
    if (error)
        GTEST_SKIP() << "no sparse file of 5 GiB here: " << error.message();
    FILE* stream = open_file(file.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(recorded_size(stream), static_cast<long long>(size));
    fclose(stream);
}

TEST_F(Platform, TemporaryFileIsBinaryAndReadable)
{
    FILE* temporary = open_temporary_file();
    ASSERT_NE(temporary, nullptr);
    const char bytes[] = "\r\n\x1A\n";
    ASSERT_EQ(fwrite(bytes, 1, 4, temporary), 4u);
    ASSERT_EQ(fflush(temporary), 0);
    EXPECT_EQ(recorded_size(temporary), 4);
    rewind(temporary);
    char back[8] = {};
    EXPECT_EQ(fread(back, 1, sizeof back, temporary), 4u);
    EXPECT_EQ(std::string(back, 4), std::string(bytes, 4));
    fclose(temporary);
}

#ifndef _WIN32
// A tool started with standard input closed gets descriptor 0 for the
// first file it opens: a temporary file there is as good as any.
TEST_F(Platform, TemporaryFileOnTheDescriptorOfAClosedStandardInput)
{
    const int saved = dup(0);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(close(0), 0);
    FILE* temporary = open_temporary_file();
    const int descriptor = temporary != nullptr ? fileno(temporary) : -1;
    const bool written = temporary != nullptr && fputs("x", temporary) >= 0 && fflush(temporary) == 0;
    if (temporary != nullptr)
        fclose(temporary);
    ASSERT_EQ(dup2(saved, 0), 0);
    close(saved);
    EXPECT_EQ(descriptor, 0);
    EXPECT_TRUE(written);
}
#endif

// The variable that names the temporary folder: TMPDIR on POSIX systems,
// TMP on Windows (the first that GetTempPathW asks). Set for one test.
class TemporaryFolderVariable {
public:
#ifdef _WIN32
    static constexpr const char* name = "TMP";
#else
    static constexpr const char* name = "TMPDIR";
#endif
    explicit TemporaryFolderVariable(const std::string& folder)
    {
        const char* old = getenv(name);
        had_value = old != nullptr;
        if (had_value)
            old_value = old;
        set(folder.c_str());
    }
    ~TemporaryFolderVariable() { set(had_value ? old_value.c_str() : nullptr); }

private:
    static void set(const char* value)
    {
#ifdef _WIN32
        // GetTempPathW reads the process's environment block itself.
        SetEnvironmentVariableW(fs::u8path(name).wstring().c_str(),
                                value == nullptr ? nullptr : fs::u8path(value).wstring().c_str());
#else
        if (value == nullptr)
            unsetenv(name);
        else
            setenv(name, value, 1);
#endif
    }
    bool had_value = false;
    std::string old_value;
};

TEST_F(Platform, TemporaryFilesGoWhereTheVariableSays)
{
    {
        TemporaryFolderVariable missing(name_of("missing"));
        EXPECT_EQ(open_temporary_file(), nullptr) << TemporaryFolderVariable::name << " names no folder";
    }
    const std::string chosen = name_of("chosen");
    fs::create_directory(fs::u8path(chosen));
    TemporaryFolderVariable variable(chosen);
    // With no name at all, and by the way of systems without that: a name
    // removed as soon as the file is made.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named, removed at once");
        unnamed_temporary_files = unnamed;
        FILE* temporary = open_temporary_file();
        unnamed_temporary_files = true;
        ASSERT_NE(temporary, nullptr);
        EXPECT_GE(fputs("staged", temporary), 0);
        EXPECT_EQ(fflush(temporary), 0);
        rewind(temporary);
        char back[7] = {};
        EXPECT_EQ(fread(back, 1, 6, temporary), 6u);
        EXPECT_STREQ(back, "staged");
        const auto entries = std::distance(fs::directory_iterator(fs::u8path(chosen)), fs::directory_iterator());
#ifdef _WIN32
        EXPECT_EQ(entries, 1) << "made in TMP, removed when closed";
#else
        EXPECT_EQ(entries, 0) << "made in TMPDIR with no name left there";
#endif
        fclose(temporary);
        EXPECT_TRUE(fs::is_empty(fs::u8path(chosen)));
    }
}

TEST_F(Platform, FileBesideReplacesTheTarget)
{
    for (const bool target_exists : {true, false}) {
        const std::string target = name_of(target_exists ? "lib.lib" : "new.lib");
        if (target_exists)
            write(target, "old");
        std::string created;
        FILE* beside = create_file_beside(target.c_str(), created);
        ASSERT_NE(beside, nullptr);
        EXPECT_EQ(created.rfind(target + ".orvex-", 0), 0u) << created;
        fputs("new\n", beside);
        ASSERT_EQ(fclose(beside), 0);
        ASSERT_TRUE(replace_file(created.c_str(), target.c_str()));
        EXPECT_EQ(contents(target), "new\n");
        EXPECT_EQ(path_info(created.c_str()).kind, PATH_ABSENT);
    }
}

// The name beside a file as either system counts it, whichever system
// runs the test: POSIX systems in bytes, Windows in UTF-16 units.
TEST(BesideName, LastPartIsCutToFitAtACharacter)
{
    const std::string four_byte_character = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units
    std::string e_acutes;  // 121 of U+00E9: 242 bytes, 121 UTF-16 units
    for (int i = 0; i < 121; ++i) e_acutes += "\xC3\xA9";
    const std::string mixed = std::string(121, 'n') + e_acutes;
    std::string pounds;  // 121 of U+00A3, the lowest lead byte of two: 0xC2
    for (int i = 0; i < 121; ++i) pounds += "\xC2\xA3";
    const std::string mixed_low = std::string(121, 'n') + pounds;
    const struct {
        const char* what;
        std::string target;
        size_t longest_name;
        NameUnits units;
        std::string stem;
    } cases[] = {
        {"no limit", std::string(300, 'n'), 0, NAME_BYTES, std::string(300, 'n') + ".orvex-"},
        {"fits whole", "a/lib.lib", 255, NAME_BYTES, "a/lib.lib.orvex-"},
        {"one byte too long", "a/" + std::string(243, 'n'), 255, NAME_BYTES, "a/" + std::string(242, 'n') + ".orvex-"},
        {"a character across the cut, in bytes", std::string(241, 'n') + four_byte_character + "nn", 255, NAME_BYTES,
         std::string(241, 'n') + ".orvex-"},
        {"a character across the cut, in UTF-16 units", std::string(241, 'n') + four_byte_character + "nn", 255,
         NAME_UTF16_UNITS, std::string(241, 'n') + ".orvex-"},
        {"two-byte characters, in UTF-16 units: whole", mixed, 255, NAME_UTF16_UNITS, mixed + ".orvex-"},
        {"two-byte characters, in bytes: cut", mixed, 255, NAME_BYTES, mixed.substr(0, 241) + ".orvex-"},
        {"the lowest two-byte lead, in UTF-16 units: whole", mixed_low, 255, NAME_UTF16_UNITS, mixed_low + ".orvex-"},
        {"bytes that begin no character", std::string(250, '\x80'), 255, NAME_BYTES, ".orvex-"},
        {"no UTF-8: a unit a byte", std::string(250, '\xE9'), 255, NAME_UTF16_UNITS, std::string(242, '\xE9') + ".orvex-"},
        {"a folder, no file", "a/", 255, NAME_BYTES, ""},
        {"nothing", "", 255, NAME_BYTES, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stem = beside_stem(c.target, c.longest_name, c.units);
        EXPECT_EQ(stem, c.stem);
        if (!stem.empty() && c.longest_name > 0) {
            EXPECT_LE(name_length(stem.substr(last_part_at(stem)), c.units) + beside_random_characters,
                      c.longest_name);
        }
    }
}

TEST(BesideName, LastPartFitsItsFolder)
{
    const std::string four_byte_character = "\xF0\x9F\x98\x80";
    EXPECT_TRUE(last_part_fits("a/" + std::string(255, 'n'), 255, NAME_BYTES));
    EXPECT_FALSE(last_part_fits("a/" + std::string(256, 'n'), 255, NAME_BYTES));
    EXPECT_TRUE(last_part_fits(std::string(1000, 'n'), 0, NAME_BYTES));
    // 64 characters of four bytes: 256 bytes, 128 UTF-16 units.
    std::string wide;
    for (int i = 0; i < 64; ++i) wide += four_byte_character;
    EXPECT_FALSE(last_part_fits(wide, 255, NAME_BYTES));
    EXPECT_TRUE(last_part_fits(wide, 255, NAME_UTF16_UNITS));
    EXPECT_EQ(name_length(wide, NAME_UTF16_UNITS), 128u);
}

TEST_F(Platform, TextStreamTurnsBinary)
{
    const std::string file = name_of("text");
    FILE* out = open_file(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    set_binary_mode(out);
    fputs("a\n", out);
    ASSERT_EQ(fclose(out), 0);
    EXPECT_EQ(contents(file), "a\n");
}

TEST_F(Platform, FolderIsNeverRemoved)
{
    const std::string inner = name_of("inner");
    fs::create_directory(fs::u8path(inner));
    EXPECT_FALSE(remove_file(inner.c_str()));
    EXPECT_EQ(path_info(inner.c_str()).kind, PATH_DIRECTORY);
}

}  // namespace
