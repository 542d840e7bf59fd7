#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "inspector_run.h"
#include "record_dump.h"
#include "record_views.h"
#include "report_buffer.h"

namespace {

// Collects what a function writes to a stream.
template <typename Write>
std::string written_by(Write write)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&data, &size);
    EXPECT_NE(out, nullptr);
    write(out);
    fclose(out);
    std::string text(data, size);
    free(data);
    return text;
}

std::string dump_of(const ObjectRecord& record)
{
    return written_by([&](FILE* out) {
        ReportBuffer buffer;
        start_report_buffer(buffer, out);
        dump_record(record, buffer);
        EXPECT_TRUE(flush_report_buffer(buffer));
    });
}

std::string view_of(const ObjectRecord& record)
{
    return written_by([&](FILE* out) { print_record_view(record, out); });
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

TEST(AllPrintable, CountsOnlyRunsOfPrintableBytes)
{
    struct Case {
        const char* bytes;
        int count;
        int expected;
    };
    const Case cases[] = {
        {"", 0, 0},         // an empty text fails
        {" ~", 2, 2},       // both ends of the class
        {"abc", 3, 3},
        {"ab\x1f", 3, 0},
        {"\x7f", 1, 0},
        {"a\tb", 3, 0},
        {"\x80", 1, 0},
        {"\xff", 1, 0},
        {"abc\0", 4, 0},    // a zero byte inside the run
    };
    for (const Case& c : cases)
        EXPECT_EQ(all_printable(reinterpret_cast<const uint8_t*>(c.bytes), c.count), c.expected)
            << "run \"" << c.bytes << "\" of " << c.count;
}

// The dump as its format reads, one printf per byte.
std::string dump_by_format(const ObjectRecord& record)
{
    return written_by([&](FILE* out) {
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
    });
}

TEST(RecordDump, MatchesTheFormatForEveryByteValueAndLength)
{
    for (int first = 0; first < 256; first += 128) {
        std::vector<uint8_t> bytes(record_max_length);
        for (int i = 0; i < record_max_length; ++i)
            bytes[i] = uint8_t(first + i);
        for (int length = 2; length <= record_max_length; ++length) {
            const ObjectRecord record = record_of(bytes, length, 0x41);
            ASSERT_EQ(dump_of(record), dump_by_format(record)) << "length " << length << ", first byte " << first;
        }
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
            for (uint8_t fill : {0xFF, 0x10, 0x40, 0x02}) {
                const ObjectRecord record = record_of(bytes, length, fill);
                EXPECT_EQ(view_of(record) + dump_of(record), report)
                    << "type " << int(bytes[0]) << ", length " << length << ", fill " << int(fill);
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

// The report of a stream in memory, long enough that the block buffer goes
// out many times between the views' own writes.
TEST(InspectRecords, KeepsTheReportInOrderAcrossManyBuffers)
{
    const uint8_t export_record[] = {0x14, 0x0e, 0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c', 0xb4};
    const uint8_t code_record[] = {0x06, 0x10, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 0x4e};
    const int pairs = 2000;
    std::vector<uint8_t> file;
    std::string expected = "\nOBJ file -> memory\nfilesize  = 0 bytes\n";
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
    ASSERT_GT(expected.size(), 4 * report_buffer_size);

    FILE* in = fmemopen(file.data(), file.size(), "rb");
    ASSERT_NE(in, nullptr);
    int status = -1;
    const std::string report = written_by([&](FILE* out) { status = inspect_records(in, "memory", out); });
    fclose(in);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(report, expected);
}

}  // namespace
