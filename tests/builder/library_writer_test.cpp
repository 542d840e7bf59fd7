/*
 * Checks the library writer's directories, header and file copying against real temporary files.
 * The fixture resets the shared builder tables, then a test fills one of them with names of chosen
 * lengths, because the lengths decide how entries fall into records. What was written is read back
 * either as raw bytes, for exact fields, or through the tools' directory reader, for record
 * boundaries and fill. Return values are checked too: a size in whole pages, 0 for an entry that
 * fits no record, or a failure code.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "builder_tables.h"
#include "library_reader.h"
#include "library_writer.h"
#include "object_bytes.h"
#include "platform.h"
#include "test_support.h"

namespace {

Bytes contents_of(FILE* file)
{
    Bytes bytes;
    // Flushes pending output and lets the stream change from writing to reading. Since the loop
    // then reads to end of file, a later write may follow without another seek, as the second
    // directory pass does.
    rewind(file);
    for (int c; (c = fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    return bytes;
}

struct RecordShape {
    int type;
    int length;
    bool operator==(const RecordShape& o) const { return type == o.type && length == o.length; }
};

// GoogleTest prints mismatched records through this; decimal is restored so that the length
// doesn't come out in hex like the type.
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
    // The walk must account for the whole directory: the page count it ends with is held against
    // the bytes written, so 512 bytes must give 2.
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
        // TearDown also runs when the assertion in SetUp has failed, and then there is no stream
        // to close.
        if (file != nullptr) fclose(file);
    }

    // Modules or symbols in the given order, named by the lengths given.
    void set_names(Table table, const std::vector<int>& name_lengths)
    {
        // The tables hold pointers into these strings, so a table filled by an earlier call is
        // left dangling. Write its directory before naming anything again.
        names.clear();
        for (size_t i = 0; i < name_lengths.size(); ++i)
            names.push_back(std::string(size_t(name_lengths[i]), static_cast<char>('a' + i)));
        // Pointers are taken only once the vector is complete: growing it can move the strings.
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

// Without this GoogleTest would describe a case by the raw bytes of its struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.what; }

class DirectorySplit : public Writer, public ::testing::WithParamInterface<SplitCase> {};

// In the case of three names of 103, each entry takes 120 bytes. Two entries and the 3 bytes of
// type, length and checksum make 243, the third makes a record of 123, and 512 - 366 leaves 146
// zeros.
TEST_P(DirectorySplit, RecordsAndFill)
{
    const SplitCase& c = GetParam();
    int32_t size;
    set_names(c.table, c.name_lengths);
    if (c.table == MODULES) {
        // A directory size of 0 asks for measuring only. The second pass needs the result because
        // the page numbers in the entries count the module directory's own pages.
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
    // One byte past each limit: 17 + 224 + 3 is 244 against 243 for modules, and 3 + 250 + 3 is
    // 256 against 255 for symbols.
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
    // The page is stored as 5 + 3 + 1 = 9: the body page, 3 directory pages (512 + 256 bytes) and
    // the header page. 513 bytes take 3 pages. The record length 24 includes the checksum byte,
    // which is not compared here.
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
    // The checksum brings the low byte of the record's sum to 0xFF: the first seven bytes add up
    // to 439, and 439 + 0x48 is 511.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0xE4, 8, 0x00, 7, 2, 'a', 'a', 0x48}));
}

TEST_F(Writer, AppendCopiesMultiplesOfTheBufferWhole)
{
    FILE* temporary = open_temporary_file();
    ASSERT_NE(temporary, nullptr);
    for (int i = 0; i < 65536; ++i) fputc(i * 7 & 0xFF, temporary);
    // A byte already in the target shows that the copy goes after existing content. The source is
    // left positioned at its end, so append_file has to start it from the beginning itself.
    fputc('x', file);
    ASSERT_EQ(append_file(file, temporary), LIBRARY_OK);
    const Bytes bytes = contents_of(file);
    ASSERT_EQ(bytes.size(), 65537u);
    EXPECT_EQ(bytes[0], 'x');
    // The last source byte, at index 65535, lands one place later because of the leading 'x'.
    EXPECT_EQ(bytes[65536], (65535 * 7) & 0xFF);
    fclose(temporary);
}

TEST_F(Writer, FailedWritesAreReported)
{
    const PrivateFolder folder;
    FILE* refusing = refusing_stream(folder.file("read_only"));
    ASSERT_NE(refusing, nullptr);
    // Symbols are named and written before modules, since the second set_names call drops the
    // strings of the first.
    set_names(SYMBOLS, {3});
    EXPECT_EQ(write_symbol_directory(refusing), DIRECTORY_WRITE_FAILED);
    set_names(MODULES, {3});
    EXPECT_EQ(write_module_directory(256, 256, refusing), DIRECTORY_WRITE_FAILED);
    EXPECT_EQ(write_module_directory(256, 0, refusing), 256) << "the measuring pass writes nothing";
    EXPECT_EQ(write_library_header(256, refusing), LIBRARY_WRITE_FAILED);
    FILE* temporary = open_temporary_file();
    ASSERT_NE(temporary, nullptr);
    fputc('x', temporary);
    EXPECT_EQ(append_file(refusing, temporary), LIBRARY_WRITE_FAILED);
    fclose(temporary);
    fclose(refusing);
}

}  // namespace
