#include <gtest/gtest.h>

#include <cstdio>
#include <climits>
#include <cstring>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "block_lines.h"
#include "inspector_run.h"
#include "record_json.h"
#include "record_dump.h"
#include "record_layout.h"
#include "record_views.h"
#include "report_text.h"
#include "test_support.h"

namespace {

std::string dump_of(const ObjectRecord& record)
{
    char text[dump_max_size];
    const char* end = put_record_dump(text, record);
    return std::string(text, size_t(end - text));
}

std::string view_of(const ObjectRecord& record, ContentShown shown = CONTENT_AS_IS)
{
    CapturedOutput out;
    auto text = std::make_unique<ReportText>();  // 64 KiB: not on the stack
    start_report_text(*text, out.stream());
    put_record_view(*text, record, shown);
    flush_report_text(*text);
    return out.text();
}

// The record's first `length` bytes, with every byte of the buffer past
// them set to `fill`.
ObjectRecord record_of(const std::vector<uint8_t>& bytes, int length, uint8_t fill)
{
    ObjectRecord record;
    memset(record.bytes, fill, sizeof record.bytes);
    memcpy(record.bytes, bytes.data(), size_t(length));
    record.type = bytes[0];
    record.length = uint8_t(length);
    return record;
}

// The dump as its format reads, one printf per byte.
std::string dump_by_format(const ObjectRecord& record)
{
    CapturedOutput captured;
    FILE* out = captured.stream();
    char column[17] = {};
    for (int i = 0; i < record.length; ++i) {
        const uint8_t b = record.bytes[i];
        if (i % 16 == 0)
            fprintf(out, "%04x ", i);
        fprintf(out, "%02x ", b);
        column[i % 16] = (b >= 0x20 && b <= 0x7E) ? char(b) : '.';
        if (i % 16 == 15)
            fprintf(out, " |%16s\n", column);
    }
    const int r = record.length % 16;
    if (r != 0) {
        for (int i = r; i < 16; ++i)
            fputs("   ", out);
        column[r] = 0;
        fprintf(out, " |%s\n", column);
    }
    return captured.text();
}

TEST(RecordDump, MatchesTheFormatForEveryByteValueAndLength)
{
    for (int first = 0; first < 256; first += 128) {
        std::vector<uint8_t> bytes(record_max_length);
        for (int i = 0; i < record_max_length; ++i)
            bytes[size_t(i)] = uint8_t(first + i);
        for (int length = 2; length <= record_max_length; ++length) {
            const ObjectRecord record = record_of(bytes, length, 0x41);
            ASSERT_EQ(dump_of(record), dump_by_format(record)) << "length " << length << ", first byte " << first;
        }
    }
}

// The bytes at the edges of the character column's test (0x1F to 0x21,
// 0x7E to 0x80) and of the byte values, each at every column of a line:
// eleven of them, prime to 16, so that their cycle moves by a column from
// line to line. Then random records, of the lengths whose last line is
// shortest, full or longest and of any other, over random bytes past them.
TEST(RecordDump, MatchesTheFormatForEdgeBytesAndRandomRecords)
{
    const uint8_t edges[] = {0x00, 0x1F, 0x20, 0x21, 0x7E, 0x7F, 0x80, 0x9B, 0xA0, 0xFE, 0xFF};
    constexpr size_t edge_count = sizeof edges;
    static_assert(edge_count * dump_bytes_per_line <= record_max_length, "every edge byte in every column");
    std::vector<uint8_t> bytes(record_max_length);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = edges[i % edge_count];
    for (int length = 1; length <= record_max_length; ++length) {
        const ObjectRecord record = record_of(bytes, length, 0x7F);
        ASSERT_EQ(dump_of(record), dump_by_format(record)) << "edge bytes, length " << length;
    }

    std::mt19937 random(16);
    const int lengths[] = {1, 2, 15, 16, 17, 31, 32, 33, 240, 241, 254, 255};
    for (int round = 0; round < 200; ++round) {
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        const int length = round < int(std::size(lengths)) ? lengths[round] : 1 + int(random() % record_max_length);
        const ObjectRecord record = record_of(bytes, length, uint8_t(random()));
        ASSERT_EQ(dump_of(record), dump_by_format(record)) << "random bytes, length " << length;
    }
}

// Well-formed records whose fields run up to the checksum byte; cut to
// every shorter length, each must give the same report whatever the buffer
// holds past its L bytes.
const std::vector<std::vector<uint8_t>> full_records = {
    // export: kinds 0x00, 0x40, 0x10 (name length byte first)
    // and 0x20 with an empty name, then the checksum byte's place
    {0x14, 38, 0, 0, 0x00, 0, 0, 0, 0, 2, 'a', 'b', 0, 0, 0x40, 0, 0, 0, 0, 0, 3, 'c', 'd', 'e',
     4, 'f', 0x10, 'g', 'h', 0, 0, 0x20, 0, 0, 0, 0, 0, 0},
    // module header, variant 0xB0: P = 30, program name, ENV? | ARC?
    {0x83, 40, 0xB0, '2', '0', '1', '2', '0', '3', '1', '7', '0', '9', '3', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0x12, 0x34, 0x56, 0x78, 0, 0, 3, 'T', 'I', 'M', 4, 'E', 'N', 'V', '=', 0},
    // module header, variant 0x40: no layout
    {0x84, 17, 0x40, '2', '0', '1', '2', '0', '3', '1', '7', '0', '9', '3', '0', 0, 0},
    // source: file name, tool name, second timestamp
    {0x86, 31, 0, 0, 0, 0, 0, 0, 0, 3, 'a', '.', 'c', 2, 'c', 'c', '2', '0', '1', '2', '0', '3', '1', '5',
     '4', '5', '1', '0', 0, 0, 0},
};

TEST(RecordViews, ReadNothingPastTheRecord)
{
    for (const std::vector<uint8_t>& bytes : full_records) {
        ASSERT_EQ(bytes.size(), size_t(bytes[1])) << "record of type " << int(bytes[0]);
        for (int length = 2; length <= int(bytes.size()); ++length) {
            const std::string report = view_of(record_of(bytes, length, 0x00)) + dump_of(record_of(bytes, length, 0x00));
            for (int fill : {0xFF, 0x10, 0x40, 0x02}) {
                const ObjectRecord record = record_of(bytes, length, uint8_t(fill));
                EXPECT_EQ(view_of(record) + dump_of(record), report)
                    << "type " << int(bytes[0]) << ", length " << length << ", fill " << fill;
            }
        }
    }
}

TEST(RecordViews, WholeRecordsShowEveryField)
{
    // The full records above, decoded; the shorter cuts are the subject of
    // the end-to-end cases.
    EXPECT_EQ(view_of(record_of(full_records[0], 38, 0)),
              "\tEXPORT #0\tab\n\tEXPORT #1\tcde\n\tEXPORT #2\tf\x10gh\n"
              "\t\tHmm... export symbol string includes unprintable char.\n\t\tUnknown type.\n"
              "\tEXPORT #3\t\n"
              "\t\tHmm... export symbol string includes unprintable char.\n\t\tUnknown type.\n");
    EXPECT_EQ(view_of(record_of(full_records[1], 40, 0)),
              "\n\tTimestamp1       = 201203170930\n\tENTRY?           = 0x12345678\n"
              "\tPROGRAM name     = TIM\n\tENV? | ARC?      = ENV=\n");
    EXPECT_EQ(view_of(record_of(full_records[3], 31, 0)),
              "\n\tSource filename  = a.c\n\tToolname         = cc\n\tTimestamp2       = 201203154510\n");
}

// For a terminal every content byte outside 0x20 to 0x7E is a dot, a tab
// and a newline among them; the labels' tabs and the diagnostics stay.
TEST(RecordViews, ShowContentAsDotsForATerminal)
{
    const struct {
        std::vector<uint8_t> bytes;
        const char* shown;
    } cases[] = {
        {{0x14, 18, 0, 0, 0x00, 0, 0, 0, 0, 7, 0x1b, ']', '0', ';', '\t', '\n', 0x07, 0},
         "\tEXPORT #0\t.]0;...\n"
         "\t\tHmm... export symbol string includes unprintable char.\n\t\tUnknown type.\n"},
        // variant 0xB0: the entry field at 24, the program name at 30
        {{0x83, 40, 0xB0, '2', '0', '1', '2', 0x1b, '[', '2', 'J', '0', '9', '3', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0x40, 0, 0, 3, 'T', '\r', 'M', 4, 0x80, 0xff, 0x7f, 0x08, 0},
         "\n\tTimestamp1       = 2012.[2J0930\n"
         "\t\tHmm... timestamp includes unprintable char.\n\t\tUnknown type.\n"
         "\tENTRY?           = 0x00000040\n"
         "\tPROGRAM name     = T.M\n"
         "\t\tHmm... PROGRAM name includes unprintable char.\n\t\tUnknown type.\n"
         "\tENV? | ARC?      = ....\n"
         "\t\tHmm... ENV? | ARC? string includes unprintable char.\n\t\tUnknown type.\n"},
        {{0x86, 31, 0, 0, 0, 0, 0, 0, 0, 3, 0x1b, 'c', 0x9b, 2, 'c', 0x07, 0x1b, '[', 'H', 0, '0', '3', '1', '5',
          '4', '5', '1', '0', 0, 0, 0},
         "\n\tSource filename  = .c.\n"
         "\t\tHmm... source filename includes unprintable char.\n\t\tUnknown type.\n"
         "\tToolname         = c.\n"
         "\t\tHmm... tool name includes unprintable char.\n\t\tUnknown type.\n"
         "\tTimestamp2       = .[H.03154510\n"
         "\t\tHmm... timestamp2 includes unprintable char.\n\t\tUnknown type.\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.bytes.size(), size_t(c.bytes[1])) << "record of type " << int(c.bytes[0]);
        const ObjectRecord record = record_of(c.bytes, c.bytes[1], 0);
        EXPECT_EQ(view_of(record, CONTENT_PRINTABLE), c.shown) << "type " << int(c.bytes[0]);
        // A file or a pipe receives the bytes as they stand: the same view
        // but for the dots, each of which stands there for an unprintable byte.
        const std::string as_is = view_of(record, CONTENT_AS_IS);
        EXPECT_NE(as_is, c.shown);
        ASSERT_EQ(as_is.size(), std::string(c.shown).size());
        for (size_t i = 0; i < as_is.size(); ++i) {
            if (as_is[i] != c.shown[i]) {
                EXPECT_EQ(c.shown[i], '.') << "type " << int(c.bytes[0]) << ", place " << i;
                EXPECT_FALSE(is_printable(uint8_t(as_is[i]))) << "type " << int(c.bytes[0]) << ", place " << i;
            }
        }
    }
}

// The lines in front of each dump, against their printf format.
TEST(BlockLines, MatchTheFormat)
{
    // Each side of every change in the count of digits.
    std::vector<long long> numbers{0, 2147483648LL, LLONG_MAX};
    for (long long power = 10;; power *= 10) {
        numbers.push_back(power - 1);
        numbers.push_back(power);
        if (power > LLONG_MAX / 10)
            break;
    }
    for (long long number : numbers) {
        for (int length : {0, 1, 2, 15, 16, 99, 100, 255}) {
            ObjectRecord record{};
            record.type = uint8_t(255 - length);
            record.length = uint8_t(length);
            char text[block_lines_max_size + checksum_line_size];
            char* end = put_block_lines(text, number, record);
            end = put_checksum_line(end, length % 2 == 0);
            char expected[200];
            snprintf(expected, sizeof expected, "\n\nBLOCK #%lld\n\tID = 0x%02x   blocksize = 0x%02x(%d)\n"
                     "\tcheck sum ... %s \n\n", number, record.type, record.length, record.length,
                     length % 2 == 0 ? "OK" : "NG");
            EXPECT_EQ(std::string(text, size_t(end - text)), expected) << number << ", " << length;
        }
    }
}

// The report of a whole stream, long enough that the output stream's
// buffer goes out many times between dumps and views.
TEST(InspectRecords, KeepsTheReportInOrder)
{
    const uint8_t export_record[] = {0x14, 0x0e, 0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c', 0xb4};
    const uint8_t code_record[] = {0x06, 0x10, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 0x4e};
    const int pairs = 2000;
    std::vector<uint8_t> file;
    std::string expected = "\nOBJ file -> memory\nfilesize  = " + std::to_string(pairs * 30) + " bytes\n";
    for (int i = 0; i < pairs; ++i) {
        file.insert(file.end(), std::begin(export_record), std::end(export_record));
        file.insert(file.end(), std::begin(code_record), std::end(code_record));
        expected += "\n\nBLOCK #" + std::to_string(2 * i) +
                    "\n\tID = 0x14   blocksize = 0x0e(14)\n\tcheck sum ... OK \n\n"
                    "0000 14 0e 00 00 00 00 00 00 00 03 61 62 63 b4        |..........abc.\n"
                    "\tEXPORT #0\tabc\n";
        expected += "\n\nBLOCK #" + std::to_string(2 * i + 1) +
                    "\n\tID = 0x06   blocksize = 0x10(16)\n\tcheck sum ... OK \n\n"
                    "0000 06 10 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e  |..ABCDEFGHIJKLMN\n";
    }
    ASSERT_GT(expected.size(), size_t(64 * BUFSIZ));

    FILE* in = stream_over(file);
    ASSERT_NE(in, nullptr);
    CapturedOutput out;
    const int status = inspect_records(in, "memory", out.stream());
    fclose(in);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.text(), expected);
}

// A read that fails ends the report with status 1 and says so, in the
// text form and the JSON form: it is no end of the file.
TEST(InspectRecords, FailedReadIsAFailure)
{
    const PrivateFolder folder;
    const std::string path = folder.file("x.obj");
    ASSERT_TRUE(write_file_bytes(path, {0xFD, 0x02}));
    FILE* write_only = fopen(path.c_str(), "ab");
    ASSERT_NE(write_only, nullptr);
    {
        // Where the C library reads nothing from a write-only stream without
        // an error (Windows), no read can be made to fail here.
        char byte;
        const bool refused = fread(&byte, 1, 1, write_only) == 0 && ferror(write_only);
        clearerr(write_only);
        if (!refused) {
            fclose(write_only);
            GTEST_SKIP() << "a read of a write-only stream does not fail here";
        }
    }
    CapturedOutput out, json;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(inspect_records(write_only, "x.obj", out.stream()), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("can't read x.obj: ", 0), 0u) << said;
    EXPECT_EQ(out.text(), "\nOBJ file -> x.obj\nfilesize  = 2 bytes\n");
    clearerr(write_only);
    EXPECT_EQ(inspect_records_json(write_only, "x.obj", 2, json.stream()), 1);
    EXPECT_NE(json.text().find("\"end\": {\"reason\": \"read_failed\", \"offset\": 0}"), std::string::npos)
        << json.text();
    fclose(write_only);
}

// A record cut short ends the report after its BLOCK lines, with status 1.
TEST(InspectRecords, StopsAtARecordCutShort)
{
    FILE* in = stream_over({0xFD, 0x02, 0x14, 0x01, 0x14, 0x03, 0xE8});
    ASSERT_NE(in, nullptr);
    CapturedOutput out;
    const int status = inspect_records(in, "cut.obj", out.stream());
    fclose(in);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.text(),
              "\nOBJ file -> cut.obj\nfilesize  = 7 bytes\n"
              "\n\nBLOCK #0\n\tID = 0xfd   blocksize = 0x02(2)\n\tcheck sum ... OK \n\n"
              "0000 fd 02                                            |..\n"
              "\n\nBLOCK #1\n\tID = 0x14   blocksize = 0x01(1)\n"
              "\n\nHmm... cut.obj maybe truncated or crashed. Otherwise, unknown type.\n");
}

}  // namespace
