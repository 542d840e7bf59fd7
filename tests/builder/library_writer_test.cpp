#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "builder_tables.h"
#include "library_reader.h"
#include "library_writer.h"
#include "object_scan.h"
#include "ordering.h"
#include "object_bytes.h"

namespace {

Bytes contents_of(FILE* file)
{
    Bytes bytes;
    rewind(file);
    for (int c; (c = fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    return bytes;
}

struct RecordShape {
    int type;
    int length;
    bool operator==(const RecordShape& o) const { return type == o.type && length == o.length; }
};

std::ostream& operator<<(std::ostream& os, const RecordShape& r)
{
    return os << "{" << std::hex << r.type << std::dec << ", " << r.length << "}";
}

// Splits a directory into its records with the tools' reader, which checks
// every record's type and checksum, and counts the zero bytes after the
// last one.
std::vector<RecordShape> records_of(const Bytes& bytes, bool modules, size_t* zeros_after)
{
    std::vector<RecordShape> shapes;
    FILE* stream = tmpfile();
    EXPECT_NE(stream, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), stream);
    fflush(stream);
    Library directory;
    start_library(stream, directory);
    const LibraryArea area = modules ? AREA_MODULE_DIRECTORY : AREA_SYMBOL_DIRECTORY;
    DirectoryWalk walk = start_directory_walk(directory, area, 0);
    ObjectRecord record;
    long long offset = 0;
    while (next_directory_record(stream, directory, walk, record, offset) == DIRECTORY_RECORD)
        shapes.push_back({record.type, record.length});
    EXPECT_EQ(finish_directory_walk(stream, directory, walk), static_cast<int32_t>(bytes.size() / 256));
    for (const LibraryProblem& problem : directory.problems)
        ADD_FAILURE() << "at " << problem.offset << ": " << describe_library_problem(directory, problem);
    *zeros_after = bytes.size() - static_cast<size_t>(walk.position);
    fclose(stream);
    return shapes;
}

class Writer : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_builder_tables();
        file = tmpfile();
        ASSERT_NE(file, nullptr);
    }
    void TearDown() override { fclose(file); }

    // Modules (or symbols) in the given order, named by the lengths given.
    void set_modules(const std::vector<int>& name_lengths)
    {
        names.clear();
        for (size_t i = 0; i < name_lengths.size(); ++i)
            names.push_back(std::string(name_lengths[i], static_cast<char>('a' + i)));
        module_count = static_cast<int32_t>(names.size());
        for (int32_t i = 0; i < module_count; ++i) {
            module_table[i].name = names[i].c_str();
            module_order[i] = i;
        }
    }
    void set_symbols(const std::vector<int>& name_lengths)
    {
        names.clear();
        for (size_t i = 0; i < name_lengths.size(); ++i)
            names.push_back(std::string(name_lengths[i], static_cast<char>('a' + i)));
        symbol_count = static_cast<int32_t>(names.size());
        for (int32_t i = 0; i < symbol_count; ++i) {
            symbol_table[i].name = names[i].c_str();
            symbol_order[i] = i;
        }
    }

    FILE* file = nullptr;
    std::vector<std::string> names;
};

struct SplitCase {
    const char* what;
    bool modules;  // else symbols
    std::vector<int> name_lengths;
    std::vector<RecordShape> records;
    size_t zeros;
};

class DirectorySplit : public Writer, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(DirectorySplit, RecordsAndFill)
{
    const SplitCase& c = GetParam();
    int32_t size;
    if (c.modules) {
        set_modules(c.name_lengths);
        const int32_t measured = write_module_directory(256, 0, file);
        EXPECT_TRUE(contents_of(file).empty()) << "the measuring pass wrote";
        size = write_module_directory(256, measured, file);
        EXPECT_EQ(size, measured);
    } else {
        set_symbols(c.name_lengths);
        size = write_symbol_directory(file);
    }
    const Bytes bytes = contents_of(file);
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), size);
    EXPECT_EQ(size % 256, 0);
    size_t zeros = 0;
    EXPECT_EQ(records_of(bytes, c.modules, &zeros), c.records) << c.what;
    EXPECT_EQ(zeros, c.zeros) << c.what;
}

// Module entries are 17 + N bytes, records at most 243; symbol entries
// 3 + N bytes, records at most 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectorySplit,
    ::testing::Values(
        SplitCase{"0, 100, 99: exactly one page", true, {0, 100, 99}, {{0x62, 137}, {0xE2, 119}}, 0},
        SplitCase{"three of 103", true, {103, 103, 103}, {{0x62, 243}, {0xE2, 123}}, 146},
        SplitCase{"three of 100", true, {100, 100, 100}, {{0x62, 237}, {0xE2, 120}}, 155},
        SplitCase{"one of 223", true, {223}, {{0xE2, 243}}, 13},
        SplitCase{"one empty module name", true, {0}, {{0xE2, 20}}, 236},
        SplitCase{"three symbols of 123", false, {123, 123, 123}, {{0x64, 255}, {0xE4, 129}}, 128},
        SplitCase{"one symbol of 249", false, {249}, {{0xE4, 255}}, 1},
        SplitCase{"one empty symbol name", false, {0}, {{0xE4, 6}}, 250}));

TEST_F(Writer, EntryTooLongForAnyRecordWritesNothing)
{
    set_modules({224});
    EXPECT_EQ(write_module_directory(256, 0, file), 0);
    EXPECT_EQ(write_module_directory(256, 256, file), 0);
    set_symbols({250});
    EXPECT_EQ(write_symbol_directory(file), 0);
    EXPECT_TRUE(contents_of(file).empty());
    // A later entry that no record could hold stops the writer too.
    set_symbols({10, 250});
    EXPECT_EQ(write_symbol_directory(file), 0);
}

TEST_F(Writer, ModuleEntryFields)
{
    set_modules({4});
    module_table[0].first_page = 5;
    module_table[0].byte_size = 513;
    ASSERT_EQ(write_module_directory(512, 256, file), 256);
    const Bytes bytes = contents_of(file);
    const Bytes expected = Bytes{0xE2, 24} + text_bytes("020916113234") +
                           Bytes{0x00, 5 + 3 + 1, 0x00, 3, 4} + text_bytes("aaaa");
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + expected.size()), expected);
}

TEST_F(Writer, SymbolEntryFields)
{
    set_symbols({2});
    symbol_table[0].module_number = 7;
    ASSERT_EQ(write_symbol_directory(file), 256);
    const Bytes bytes = contents_of(file);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0xE4, 8, 0x00, 7, 2, 'a', 'a', 0x48}));
}

// Object files on disk for the body writer, which opens them by name.
class Bodies : public Writer {
protected:
    // ctest runs every test in a process of its own, in parallel.
    static std::string unique_prefix()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_";
        for (char& c : name)
            if (c == '/') c = '_';
        return ::testing::TempDir() + "orvex_body_" + name;
    }
    std::string make_object(const std::string& name, size_t size, uint8_t fill)
    {
        const std::string path = unique_prefix() + name;
        FILE* out = fopen(path.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        for (size_t i = 0; i < size; ++i) fputc(fill, out);
        fclose(out);
        paths.push_back(path);
        return path;
    }
    static void write_bytes_to(const char* path, const Bytes& bytes)
    {
        FILE* out = fopen(path, "wb");
        ASSERT_NE(out, nullptr);
        if (!bytes.empty()) {
            ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        }
        ASSERT_EQ(fclose(out), 0);
    }
    void add_module(int32_t index, const std::string& path, int32_t byte_size)
    {
        module_table[index].path = paths_kept(path);
        module_table[index].byte_size = byte_size;
        module_order[module_count++] = index;
    }
    const char* paths_kept(const std::string& path)
    {
        for (const std::string& p : paths)
            if (p == path) return p.c_str();
        return nullptr;
    }
    void TearDown() override
    {
        for (const std::string& p : paths) remove(p.c_str());
        Writer::TearDown();
    }
    std::vector<std::string> paths;
};

TEST_F(Bodies, WholePagesInModuleOrder)
{
    paths.reserve(8);
    // Module order 2, 0, 1: 513 bytes, 512 bytes, 256 records + 1 stray byte.
    const std::string a = make_object("a", 512, 0xAA);
    const std::string b = make_object("b", 257, 0xBB);
    const std::string c = make_object("c", 513, 0xCC);
    add_module(2, c, 513);
    add_module(0, a, 512);
    add_module(1, b, 256);
    int32_t failed = -1, pages = 0;
    ASSERT_EQ(write_module_bodies(file, &failed, &pages), BODIES_OK);
    EXPECT_EQ(module_table[2].first_page, 0);
    EXPECT_EQ(module_table[0].first_page, 3);
    EXPECT_EQ(module_table[1].first_page, 5);
    EXPECT_EQ(pages, 7);
    const Bytes bytes = contents_of(file);
    ASSERT_EQ(bytes.size(), 7u * 256);
    EXPECT_EQ(bytes[512], 0xCC);
    EXPECT_EQ(bytes[513], 0x00);
    EXPECT_EQ(bytes[767], 0x00);
    EXPECT_EQ(bytes[768], 0xAA);
    EXPECT_EQ(bytes[1279], 0xAA);
    EXPECT_EQ(bytes[1280 + 256], 0xBB);  // the stray byte takes a page of its own
    EXPECT_EQ(bytes[1280 + 257], 0x00);
}

TEST_F(Bodies, StopAtThePageLimit)
{
    // With the header page and one page for each directory, 65533 pages of
    // bodies make the largest library that 16-bit page numbers address.
    paths.reserve(2);
    const std::string most = make_object("most", 65533u * 256, 0x5A);
    add_module(0, most, 65533 * 256);
    int32_t failed = -1, pages = 0;
    EXPECT_EQ(write_module_bodies(file, &failed, &pages), BODIES_OK);
    EXPECT_EQ(pages, 65533);

    rewind(file);
    const std::string over = make_object("over", 65533u * 256 + 2, 0x5B);
    module_count = 0;
    add_module(0, over, 65533 * 256 + 2);
    EXPECT_EQ(write_module_bodies(file, &failed, &pages), BODIES_TOO_LARGE);
}

struct BodyRefusal {
    const char* what;
    size_t size_on_disk;
    int32_t byte_size_scanned;
    bool exists;
    int32_t expected;
};

class BodyMismatch : public Bodies, public ::testing::WithParamInterface<BodyRefusal> {};

TEST_P(BodyMismatch, IsRefused)
{
    const BodyRefusal& c = GetParam();
    paths.reserve(4);
    const std::string good = make_object("good", 300, 0x11);
    add_module(0, good, 300);
    const std::string other = c.exists ? make_object("other", c.size_on_disk, 0x22)
                                       : (paths.push_back(unique_prefix() + "missing"), paths.back());
    add_module(1, other, c.byte_size_scanned);
    int32_t failed = -1, pages = 0;
    EXPECT_EQ(write_module_bodies(file, &failed, &pages), c.expected) << c.what;
    if (c.expected != BODIES_OK) {
        EXPECT_EQ(failed, 1) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyMismatch,
    ::testing::Values(BodyRefusal{"same size", 600, 600, true, BODIES_OK},
                      BodyRefusal{"one stray byte", 601, 600, true, BODIES_OK},
                      BodyRefusal{"grown", 602, 600, true, BODIES_CHANGED},
                      BodyRefusal{"shrunk", 599, 600, true, BODIES_CHANGED},
                      BodyRefusal{"emptied", 0, 600, true, BODIES_CHANGED},
                      BodyRefusal{"gone", 0, 600, false, BODIES_CANNOT_OPEN}));

// The object file is scanned, then changed on disk before its body is
// copied: the copy must not go on with bytes that the scan never saw.
struct ChangeAfterScan {
    const char* what;
    size_t keep;          // bytes of the scanned file kept
    Bytes appended;       // then these
    bool becomes_folder;  // instead: the name now names a folder
    int32_t expected;
};

void PrintTo(const ChangeAfterScan& c, std::ostream* os) { *os << c.what; }

class ChangedAfterScan : public Bodies, public ::testing::WithParamInterface<ChangeAfterScan> {};

TEST_P(ChangedAfterScan, IsCaughtByTheCopy)
{
    const ChangeAfterScan& c = GetParam();
    // 34 + 14 + 209 bytes of whole records.
    const Bytes object = object_module("m", {"sym"}) + record(0x06, Bytes(206, 0x5A));
    ASSERT_EQ(object.size(), 257u);
    paths.push_back(unique_prefix() + "changing.obj");
    const char* path = paths.back().c_str();
    write_bytes_to(path, object);
    ASSERT_EQ(scan_object(0, path), SCAN_OK);
    ASSERT_EQ(module_table[0].byte_size, 257);
    module_count = 1;
    order_modules();
    order_symbols();

    remove(path);
    if (c.becomes_folder)
        ASSERT_TRUE(std::filesystem::create_directory(path));
    else
        write_bytes_to(path, Bytes(object.begin(), object.begin() + c.keep) + c.appended);
    int32_t failed = -1, pages = 0;
    EXPECT_EQ(write_module_bodies(file, &failed, &pages), c.expected) << c.what;
    EXPECT_EQ(failed, 0) << c.what;
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedAfterScan,
    ::testing::Values(ChangeAfterScan{"unchanged", 257, {}, false, BODIES_OK},
                      ChangeAfterScan{"a stray byte, which the scan too passes over", 257, {0x00}, false, BODIES_OK},
                      ChangeAfterScan{"grown by a record", 257, {0x06, 0x03, 0xF6}, false, BODIES_CHANGED},
                      ChangeAfterScan{"last record cut off", 48, {}, false, BODIES_CHANGED},
                      ChangeAfterScan{"one byte short", 256, {}, false, BODIES_CHANGED},
                      ChangeAfterScan{"emptied", 0, {}, false, BODIES_CHANGED},
                      ChangeAfterScan{"now a folder", 0, {}, true, BODIES_CHANGED}));

TEST_F(Writer, AppendCopiesMultiplesOfTheBufferWhole)
{
    FILE* temporary = tmpfile();
    ASSERT_NE(temporary, nullptr);
    for (int i = 0; i < 65536; ++i) fputc(i * 7 & 0xFF, temporary);
    fputc('x', file);
    ASSERT_EQ(append_file(file, temporary), LIBRARY_OK);
    const Bytes bytes = contents_of(file);
    ASSERT_EQ(bytes.size(), 65537u);
    EXPECT_EQ(bytes[0], 'x');
    EXPECT_EQ(bytes[65536], (65535 * 7) & 0xFF);
    fclose(temporary);
}

TEST_F(Writer, FailedWritesAreReported)
{
    FILE* full = fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    setvbuf(full, nullptr, _IONBF, 0);
    set_symbols({3});
    EXPECT_EQ(write_symbol_directory(full), DIRECTORY_WRITE_FAILED);
    set_modules({3});
    EXPECT_EQ(write_module_directory(256, 256, full), DIRECTORY_WRITE_FAILED);
    EXPECT_EQ(write_module_directory(256, 0, full), 256) << "the measuring pass writes nothing";
    EXPECT_EQ(write_library_header(256, full), LIBRARY_WRITE_FAILED);
    FILE* temporary = tmpfile();
    fputc('x', temporary);
    EXPECT_EQ(append_file(full, temporary), LIBRARY_WRITE_FAILED);
    fclose(temporary);
    fclose(full);
}

}  // namespace
