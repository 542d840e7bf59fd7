#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "builder_tables.h"
#include "library_reader.h"
#include "library_writer.h"
#include "object_scan.h"
#include "ordering.h"
#include "object_bytes.h"
#include "platform.h"
#include "test_support.h"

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
    FILE* stream = open_temporary_file();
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

enum Table { MODULES, SYMBOLS };

class Writer : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_builder_tables();
        file = open_temporary_file();
        ASSERT_NE(file, nullptr);
    }
    void TearDown() override
    {
        if (file != nullptr) fclose(file);
    }

    // Modules or symbols in the given order, named by the lengths given.
    void set_names(Table table, const std::vector<int>& name_lengths)
    {
        names.clear();
        for (size_t i = 0; i < name_lengths.size(); ++i)
            names.push_back(std::string(size_t(name_lengths[i]), static_cast<char>('a' + i)));
        const int32_t count = static_cast<int32_t>(names.size());
        for (int32_t i = 0; i < count; ++i) {
            if (table == MODULES) {
                module_table[i].name = names[size_t(i)].c_str();
                module_order[i] = i;
            } else {
                symbol_table[i].name = names[size_t(i)].c_str();
                symbol_order[i] = i;
            }
        }
        (table == MODULES ? module_count : symbol_count) = count;
    }

    FILE* file = nullptr;
    std::vector<std::string> names;
};

struct SplitCase {
    const char* what;
    Table table;
    std::vector<int> name_lengths;
    std::vector<RecordShape> records;
    size_t zeros;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.what; }

class DirectorySplit : public Writer, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(DirectorySplit, RecordsAndFill)
{
    const SplitCase& c = GetParam();
    int32_t size;
    set_names(c.table, c.name_lengths);
    if (c.table == MODULES) {
        const int32_t measured = write_module_directory(256, 0, file);
        EXPECT_TRUE(contents_of(file).empty()) << "the measuring pass wrote";
        size = write_module_directory(256, measured, file);
        EXPECT_EQ(size, measured);
    } else {
        size = write_symbol_directory(file);
    }
    const Bytes bytes = contents_of(file);
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), size);
    EXPECT_EQ(size % 256, 0);
    size_t zeros = 0;
    EXPECT_EQ(records_of(bytes, c.table == MODULES, &zeros), c.records) << c.what;
    EXPECT_EQ(zeros, c.zeros) << c.what;
}

// Module entries are 17 + N bytes, records at most 243; symbol entries
// 3 + N bytes, records at most 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectorySplit,
    ::testing::Values(
        SplitCase{"0, 100, 99: exactly one page", MODULES, {0, 100, 99}, {{0x62, 137}, {0xE2, 119}}, 0},
        SplitCase{"three of 103", MODULES, {103, 103, 103}, {{0x62, 243}, {0xE2, 123}}, 146},
        SplitCase{"three of 100", MODULES, {100, 100, 100}, {{0x62, 237}, {0xE2, 120}}, 155},
        SplitCase{"one of 223", MODULES, {223}, {{0xE2, 243}}, 13},
        SplitCase{"one empty module name", MODULES, {0}, {{0xE2, 20}}, 236},
        SplitCase{"three symbols of 123", SYMBOLS, {123, 123, 123}, {{0x64, 255}, {0xE4, 129}}, 128},
        SplitCase{"one symbol of 249", SYMBOLS, {249}, {{0xE4, 255}}, 1},
        SplitCase{"one empty symbol name", SYMBOLS, {0}, {{0xE4, 6}}, 250}));

TEST_F(Writer, EntryTooLongForAnyRecordWritesNothing)
{
    set_names(MODULES, {224});
    EXPECT_EQ(write_module_directory(256, 0, file), 0);
    EXPECT_EQ(write_module_directory(256, 256, file), 0);
    set_names(SYMBOLS, {250});
    EXPECT_EQ(write_symbol_directory(file), 0);
    EXPECT_TRUE(contents_of(file).empty());
    // A later entry that no record could hold stops the writer too.
    set_names(SYMBOLS, {10, 250});
    EXPECT_EQ(write_symbol_directory(file), 0);
}

TEST_F(Writer, ModuleEntryFields)
{
    set_names(MODULES, {4});
    module_table[0].first_body_page = 5;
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
    set_names(SYMBOLS, {2});
    symbol_table[0].module_number = 7;
    ASSERT_EQ(write_symbol_directory(file), 256);
    const Bytes bytes = contents_of(file);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0xE4, 8, 0x00, 7, 2, 'a', 'a', 0x48}));
}

// Object files on disk for the body writer, which opens them by name.
class Bodies : public Writer {
protected:
    std::string make_object(const std::string& name, size_t size, uint8_t fill)
    {
        const std::string path = kept_path(name);
        EXPECT_TRUE(write_file_bytes(path, Bytes(size, fill)));
        return path;
    }
    void add_module(int32_t index, const std::string& path, int32_t byte_size)
    {
        module_table[index].path = path_kept(path);
        module_table[index].byte_size = byte_size;
        module_order[module_count++] = index;
    }
    // A name in the test's folder, kept for as long as the module table
    // points at it.
    std::string kept_path(const std::string& name)
    {
        paths.push_back(folder.file(name));
        return paths.back();
    }
    const char* path_kept(const std::string& path)
    {
        for (const std::string& p : paths)
            if (p == path) return p.c_str();
        return nullptr;
    }
    const PrivateFolder folder;
    std::list<std::string> paths;  // a list: the module table keeps pointers into it
};

TEST_F(Bodies, WholePagesInModuleOrder)
{
    // Module order 2, 0, 1: 513 bytes, 512 bytes, 256 records + 1 stray byte.
    const std::string a = make_object("a", 512, 0xAA);
    const std::string b = make_object("b", 257, 0xBB);
    const std::string c = make_object("c", 513, 0xCC);
    add_module(2, c, 513);
    add_module(0, a, 512);
    add_module(1, b, 256);
    const BodiesOutcome bodies = write_module_bodies(file);
    ASSERT_EQ(bodies.result, BODIES_OK);
    EXPECT_EQ(module_table[2].first_body_page, 0);
    EXPECT_EQ(module_table[0].first_body_page, 3);
    EXPECT_EQ(module_table[1].first_body_page, 5);
    EXPECT_EQ(bodies.pages, 7);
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
    const std::string most = make_object("most", 65533u * 256, 0x5A);
    add_module(0, most, 65533 * 256);
    const BodiesOutcome most_bodies = write_module_bodies(file);
    EXPECT_EQ(most_bodies.result, BODIES_OK);
    EXPECT_EQ(most_bodies.pages, 65533);

    rewind(file);
    const std::string over = make_object("over", 65533u * 256 + 2, 0x5B);
    module_count = 0;
    add_module(0, over, 65533 * 256 + 2);
    EXPECT_EQ(write_module_bodies(file).result, BODIES_TOO_LARGE);
}

// Two object files are scanned, then the second in module order is changed
// on disk before its body is copied: the copy must not go on with bytes
// that the scan never saw.
struct ChangeAfterScan {
    const char* what;
    size_t keep;          // bytes of the scanned file kept
    Bytes appended;       // then these
    enum { REWRITTEN, REMOVED, NOW_A_FOLDER } becomes;
    int32_t expected;
};

void PrintTo(const ChangeAfterScan& c, std::ostream* os) { *os << c.what; }

class ChangedAfterScan : public Bodies, public ::testing::WithParamInterface<ChangeAfterScan> {};

TEST_P(ChangedAfterScan, IsCaughtByTheCopy)
{
    const ChangeAfterScan& c = GetParam();
    const Bytes untouched = object_module("a", {"first"});
    const std::string untouched_path = kept_path("untouched.obj");
    ASSERT_TRUE(write_file_bytes(untouched_path, untouched));
    // 34 + 14 + 209 bytes of whole records.
    const Bytes object = object_module("m", {"sym"}) + record(0x06, Bytes(206, 0x5A));
    ASSERT_EQ(object.size(), 257u);
    const std::string path = kept_path("changing.obj");
    ASSERT_TRUE(write_file_bytes(path, object));
    ASSERT_EQ(scan_object(0, path_kept(untouched_path)), SCAN_OK);
    ASSERT_EQ(scan_object(1, path_kept(path)), SCAN_OK);
    ASSERT_EQ(module_table[1].byte_size, 257);
    module_count = 2;
    order_modules();
    order_symbols();
    ASSERT_EQ(module_order[1], 1) << "the changed file is copied last";

    std::filesystem::remove(path);
    if (c.becomes == ChangeAfterScan::NOW_A_FOLDER) {
        ASSERT_TRUE(std::filesystem::create_directory(path));
    } else if (c.becomes == ChangeAfterScan::REWRITTEN) {
        ASSERT_TRUE(write_file_bytes(path, Bytes(object.begin(), object.begin() + long(c.keep)) + c.appended));
    }
    const BodiesOutcome bodies = write_module_bodies(file);
    EXPECT_EQ(bodies.result, c.expected) << c.what;
    if (c.expected != BODIES_OK) {
        EXPECT_EQ(bodies.module, 1) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedAfterScan,
    ::testing::Values(
        ChangeAfterScan{"unchanged", 257, {}, ChangeAfterScan::REWRITTEN, BODIES_OK},
        ChangeAfterScan{"a stray byte, which the scan too passes over", 257, {0x00}, ChangeAfterScan::REWRITTEN,
                        BODIES_OK},
        ChangeAfterScan{"two stray bytes", 257, {0x00, 0x00}, ChangeAfterScan::REWRITTEN, BODIES_CHANGED},
        ChangeAfterScan{"grown by a record", 257, {0x06, 0x03, 0xF6}, ChangeAfterScan::REWRITTEN, BODIES_CHANGED},
        ChangeAfterScan{"last record cut off", 48, {}, ChangeAfterScan::REWRITTEN, BODIES_CHANGED},
        ChangeAfterScan{"one byte short", 256, {}, ChangeAfterScan::REWRITTEN, BODIES_CHANGED},
        ChangeAfterScan{"emptied", 0, {}, ChangeAfterScan::REWRITTEN, BODIES_CHANGED},
        ChangeAfterScan{"now a folder", 0, {}, ChangeAfterScan::NOW_A_FOLDER, BODIES_CHANGED},
        ChangeAfterScan{"gone", 0, {}, ChangeAfterScan::REMOVED, BODIES_CANNOT_OPEN}));

TEST_F(Writer, AppendCopiesMultiplesOfTheBufferWhole)
{
    FILE* temporary = open_temporary_file();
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
    set_names(SYMBOLS, {3});
    EXPECT_EQ(write_symbol_directory(full), DIRECTORY_WRITE_FAILED);
    set_names(MODULES, {3});
    EXPECT_EQ(write_module_directory(256, 256, full), DIRECTORY_WRITE_FAILED);
    EXPECT_EQ(write_module_directory(256, 0, full), 256) << "the measuring pass writes nothing";
    EXPECT_EQ(write_library_header(256, full), LIBRARY_WRITE_FAILED);
    FILE* temporary = open_temporary_file();
    fputc('x', temporary);
    EXPECT_EQ(append_file(full, temporary), LIBRARY_WRITE_FAILED);
    fclose(temporary);
    fclose(full);
}

}  // namespace
