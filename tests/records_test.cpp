#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "command_line.h"
#include "device_names.h"
#include "object_record.h"
#include "record_block_reader.h"
#include "record_decoding.h"
#include "record_fields.h"
#include "record_layout.h"
#include "test_support.h"

namespace {

// What one read_record call gave, and where it left the stream.
struct Step {
    RecordReadResult result;
    long position;
    bool operator==(const Step& other) const { return result == other.result && position == other.position; }
};

void PrintTo(const Step& step, std::ostream* os)
{
    static const char* const names[] = {"WHOLE", "END", "CUT_SHORT"};
    *os << names[step.result] << "@" << step.position;
}

// Walks the bytes with read_record; returns each result in order, up to and
// including the first that is not RECORD_WHOLE.
std::vector<Step> walk(const std::vector<uint8_t>& bytes, std::vector<ObjectRecord>* whole = nullptr)
{
    FILE* stream = stream_over(bytes);
    EXPECT_NE(stream, nullptr);
    std::vector<Step> steps;
    if (stream == nullptr)
        return steps;
    ObjectRecord record{};
    RecordReadResult r;
    do {
        r = read_record(stream, record);
        steps.push_back({r, ftell(stream)});
        if (r == RECORD_WHOLE && whole) whole->push_back(record);
    } while (r == RECORD_WHOLE && steps.size() < 100);
    fclose(stream);
    return steps;
}

ObjectRecord record_of(std::vector<uint8_t> bytes)
{
    ObjectRecord record{};
    record.type = bytes[0];
    record.length = bytes[1];
    std::copy(bytes.begin(), bytes.end(), record.bytes);
    return record;
}

using Steps = std::vector<Step>;

struct WalkCase {
    const char* what;
    std::vector<uint8_t> bytes;
    Steps expected;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

class RecordWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(RecordWalk, GivesResultsAndPositionsInOrder)
{
    EXPECT_EQ(walk(GetParam().bytes), GetParam().expected) << GetParam().what;
}

std::vector<uint8_t> record_255()
{
    std::vector<uint8_t> bytes(255, 0x41);
    bytes[0] = 0x20;
    bytes[1] = 0xFF;
    return bytes;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The reader must consume exactly a record's L bytes, and after a length
// byte of 0 or 1 only the two header bytes, even when a whole record
// follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordWalk,
    ::testing::Values(
        WalkCase{"EmptyFile", {}, Steps{{RECORD_END, 0}}},
        WalkCase{"OneByte", {0x14}, Steps{{RECORD_END, 1}}},
        WalkCase{"StrayByteAfterRecord", {0x14, 0x03, 0xE8, 0x99}, Steps{{RECORD_WHOLE, 3}, {RECORD_END, 4}}},
        WalkCase{"TwoRecords", {0x14, 0x03, 0xE8, 0xFD, 0x02}, Steps{{RECORD_WHOLE, 3}, {RECORD_WHOLE, 5}, {RECORD_END, 5}}},
        WalkCase{"Length0", {0x14, 0x00, 0x00, 0x00}, Steps{{RECORD_CUT_SHORT, 2}}},
        WalkCase{"Length1", {0x14, 0x01}, Steps{{RECORD_CUT_SHORT, 2}}},
        WalkCase{"Length0ThenWholeRecord", {0x14, 0x00, 0x14, 0x03, 0xE8}, Steps{{RECORD_CUT_SHORT, 2}}},
        WalkCase{"Length1ThenWholeRecord", {0x14, 0x01, 0x14, 0x03, 0xE8}, Steps{{RECORD_CUT_SHORT, 2}}},
        WalkCase{"Length1ThenLongestRecord", std::vector<uint8_t>{0x06, 0x01} + record_255(),
                 Steps{{RECORD_CUT_SHORT, 2}}},
        WalkCase{"Length2IsHeaderOnly", {0xFD, 0x02}, Steps{{RECORD_WHOLE, 2}, {RECORD_END, 2}}},
        WalkCase{"Length255", record_255(), Steps{{RECORD_WHOLE, 255}, {RECORD_END, 255}}},
        WalkCase{"MissingChecksumByte", {0x14, 0x04, 0x00}, Steps{{RECORD_CUT_SHORT, 3}}},
        WalkCase{"LengthBeyondTheFile", {0x14, 0x03, 0xE8, 0x14, 0x20, 0x00},
                 Steps{{RECORD_WHOLE, 3}, {RECORD_CUT_SHORT, 6}}}),
    [](const ::testing::TestParamInfo<WalkCase>& param) { return std::string(param.param.what); });

// The results of a walk with the block reader, up to and including the
// first that is not RECORD_WHOLE, and the whole records it gave.
std::vector<RecordReadResult> walk_blocks(const std::vector<uint8_t>& bytes, std::vector<ObjectRecord>* whole)
{
    FILE* stream = stream_over(bytes);
    EXPECT_NE(stream, nullptr);
    std::vector<RecordReadResult> results;
    if (stream == nullptr)
        return results;
    // Too large for the test's stack, with its block.
    auto reader = std::make_unique<RecordBlockReader>();
    start_record_walk(*reader, stream);
    ObjectRecord record{};
    RecordReadResult r;
    do {
        r = next_record(*reader, record);
        results.push_back(r);
        if (r == RECORD_WHOLE && whole) whole->push_back(record);
    } while (r == RECORD_WHOLE);
    fclose(stream);
    return results;
}

// The same with read_record, to the end however long the stream is.
std::vector<RecordReadResult> walk_records(const std::vector<uint8_t>& bytes, std::vector<ObjectRecord>& whole)
{
    FILE* stream = stream_over(bytes);
    EXPECT_NE(stream, nullptr);
    std::vector<RecordReadResult> results;
    if (stream == nullptr)
        return results;
    ObjectRecord record{};
    RecordReadResult r;
    do {
        r = read_record(stream, record);
        results.push_back(r);
        if (r == RECORD_WHOLE) whole.push_back(record);
    } while (r == RECORD_WHOLE);
    fclose(stream);
    return results;
}

std::vector<RecordReadResult> results_of(const Steps& steps)
{
    std::vector<RecordReadResult> results;
    for (const Step& step : steps)
        results.push_back(step.result);
    return results;
}

TEST_P(RecordWalk, GivesTheSameResultsFromBlocks)
{
    EXPECT_EQ(walk_blocks(GetParam().bytes, nullptr), results_of(GetParam().expected)) << GetParam().what;
}

// Records of every length, many straddling the end of a block, and streams
// that end in each way a record can: the block reader gives what
// read_record gives, record for record.
TEST(RecordWalk, BlocksGiveWhatRecordReadsGive)
{
    std::mt19937 random(18);
    std::vector<uint8_t> records;
    while (records.size() < 3 * record_block_size + 1000) {
        const size_t length = 2 + random() % (record_max_length - 1);
        records.push_back(uint8_t(random()));
        records.push_back(uint8_t(length));
        for (size_t i = 2; i < length; ++i)
            records.push_back(uint8_t(random()));
    }
    const std::vector<std::vector<uint8_t>> endings = {
        {}, {0x14}, {0x14, 0x00}, {0x14, 0x01}, {0x14, 0x20, 0x00}, {0xFD, 0x02},
    };
    for (const std::vector<uint8_t>& ending : endings) {
        const std::vector<uint8_t> bytes = records + ending;
        std::vector<ObjectRecord> read_whole, block_whole;
        const std::vector<RecordReadResult> expected = walk_records(bytes, read_whole);
        ASSERT_EQ(walk_blocks(bytes, &block_whole), expected) << "ending of " << ending.size() << " bytes";
        ASSERT_EQ(block_whole.size(), read_whole.size());
        for (size_t k = 0; k < read_whole.size(); ++k) {
            const ObjectRecord& a = read_whole[k];
            const ObjectRecord& b = block_whole[k];
            ASSERT_EQ(b.type, a.type) << "record " << k;
            ASSERT_EQ(b.length, a.length) << "record " << k;
            ASSERT_EQ(memcmp(b.bytes, a.bytes, a.length), 0) << "record " << k;
        }
    }
}

// A stream that ends exactly where a block does.
TEST(RecordWalk, BlocksEndWhereTheStreamEnds)
{
    std::vector<uint8_t> bytes;
    while (bytes.size() < record_block_size)
        bytes.insert(bytes.end(), {0xFD, 0x02});
    ASSERT_EQ(bytes.size(), record_block_size);
    const std::vector<RecordReadResult> results = walk_blocks(bytes, nullptr);
    ASSERT_EQ(results.size(), record_block_size / 2 + 1);
    EXPECT_EQ(results.back(), RECORD_END);
}

// Reads at any offset, forwards, backwards, across the ends of blocks and
// past the stream's end: the block gives what a seek and read_record give
// there, and no byte past the stream.
TEST(RecordWindow, GivesWhatASeekAndARecordReadGive)
{
    std::mt19937 random(27);
    std::vector<uint8_t> bytes;
    while (bytes.size() < 3 * record_block_size + 777)
        bytes.push_back(uint8_t(random()));
    FILE* stream = stream_over(bytes);
    FILE* seeking = stream_over(bytes);
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(seeking, nullptr);
    auto window = std::make_unique<RecordBlockReader>();
    start_record_window(*window, stream);
    const long long size = static_cast<long long>(bytes.size());
    std::vector<long long> offsets;
    for (long long at = 0; at < size; at += 1 + static_cast<long long>(random() % 300))
        offsets.push_back(at);
    for (long long block_end = record_block_size; block_end < size; block_end += record_block_size)
        for (long long at = block_end - record_max_length - 2; at < block_end + 3; ++at)
            offsets.push_back(at);
    for (int i = 0; i < 2000; ++i)
        offsets.push_back(static_cast<long long>(random() % static_cast<unsigned>(size + 10)));
    offsets.insert(offsets.end(), {size - 2, size - 1, size, size + 1, 0});
    for (const long long at : offsets) {
        ObjectRecord got{}, expected{};
        const RecordReadResult result = record_at(*window, at, got);
        ASSERT_EQ(fseek(seeking, static_cast<long>(at), SEEK_SET), 0);
        ASSERT_EQ(result, read_record(seeking, expected)) << "offset " << at;
        if (result == RECORD_END)
            continue;
        ASSERT_EQ(got.type, expected.type) << "offset " << at;
        ASSERT_EQ(got.length, expected.length) << "offset " << at;
        if (result == RECORD_WHOLE) {
            ASSERT_EQ(memcmp(got.bytes, expected.bytes, got.length), 0) << "offset " << at;
        }
        size_t available = 0;
        const uint8_t* held = window_bytes(*window, at, available);
        ASSERT_LE(at + static_cast<long long>(available), size) << "offset " << at;
        ASSERT_GE(available, std::min<size_t>(record_max_length, static_cast<size_t>(size - at))) << "offset " << at;
        ASSERT_EQ(memcmp(held, bytes.data() + at, available), 0) << "offset " << at;
    }
    size_t available = 1;
    window_bytes(*window, size, available);
    EXPECT_EQ(available, 0u);
    fclose(stream);
    fclose(seeking);
}

TEST(RecordWalk, HoldsTheWholeRecordTypeFirst)
{
    std::vector<ObjectRecord> whole;
    walk({0x14, 0x03, 0xE8, 0x86, 0x04, 0x7A, 0x73}, &whole);
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[1].type, 0x86);
    EXPECT_EQ(whole[1].length, 4);
    EXPECT_EQ(whole[1].bytes[0], 0x86);
    EXPECT_EQ(whole[1].bytes[2], 0x7A);
    EXPECT_EQ(whole[1].bytes[3], 0x73);
}

TEST(Checksum, HoldsWhenAllBytesAddUpToFF)
{
    EXPECT_TRUE(record_checksum_ok(record_of({0x14, 0x03, 0xE8})));
    EXPECT_FALSE(record_checksum_ok(record_of({0x14, 0x03, 0xE9})));
    EXPECT_TRUE(record_checksum_ok(record_of({0xFD, 0x02})));
    EXPECT_FALSE(record_checksum_ok(record_of({0xFC, 0x02})));
    // The sum wraps modulo 256.
    EXPECT_TRUE(record_checksum_ok(record_of({0xFF, 0x04, 0xFF, 0xFD})));
    std::vector<uint8_t> big = record_255();
    big[254] = record_checksum(big.data(), 254);
    EXPECT_TRUE(record_checksum_ok(record_of(big)));
    big[100] ^= 1;
    EXPECT_FALSE(record_checksum_ok(record_of(big)));
}

// Of every length, with the checksum byte made right, then with one byte
// changed at each place: the sum takes each of the L bytes, in whole
// blocks of 16 and in the rest.
TEST(Checksum, HoldsForEveryLength)
{
    std::mt19937 random(256);
    for (int length = 2; length <= record_max_length; ++length) {
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        bytes[1] = uint8_t(length);
        bytes.back() = record_checksum(bytes.data(), bytes.size() - 1);
        ASSERT_TRUE(record_checksum_ok(record_of(bytes))) << "length " << length;
        for (size_t place = 0; place < bytes.size(); ++place) {
            if (place == size_t(record_length_offset))
                continue;  // another length would sum other bytes
            std::vector<uint8_t> changed = bytes;
            changed[place] = uint8_t(changed[place] + 1 + random() % 255);
            EXPECT_FALSE(record_checksum_ok(record_of(changed))) << "length " << length << ", place " << place;
        }
    }
}

TEST(Checksum, WriterComplementsTheSum)
{
    const uint8_t empty_export[] = {0x14, 0x03};
    EXPECT_EQ(record_checksum(empty_export, 2), 0xE8);
    const uint8_t wraps[] = {0xFF, 0xFF, 0x03};
    EXPECT_EQ(record_checksum(wraps, 3), 0xFF - 0x01);
    EXPECT_EQ(record_checksum(nullptr, 0), 0xFF);
}

// The keys that have a layout are the tables themselves; the keys without
// one must find none.
TEST(Layout, KeysWithoutALayout)
{
    for (int v : {0x01, 0x10, 0x40, 0x80, 0xB1, 0xFF}) {
        EXPECT_FALSE(module_name_offset(static_cast<uint8_t>(v)).has_value()) << v;
        EXPECT_FALSE(builder_accepts_variant(static_cast<uint8_t>(v))) << v;
    }
    for (int k : {0x01, 0x10, 0x41, 0x80, 0xFF})
        EXPECT_FALSE(export_name_offset(static_cast<uint8_t>(k)).has_value()) << k;
}

TEST(Layout, BuilderRefusesVariant0WhichHasALayout)
{
    EXPECT_TRUE(module_name_offset(0x00).has_value());
    EXPECT_FALSE(builder_accepts_variant(0x00));
    EXPECT_TRUE(builder_accepts_variant(0xB0));
}

TEST(Layout, BigEndianRead)
{
    const uint8_t bytes[] = {0x00, 0x12, 0x34, 0xAB, 0xCD, 0xFF};
    EXPECT_EQ(read_u32_be(bytes, 1), 0x1234ABCDu);
    EXPECT_EQ(read_u32_be(bytes, 2), 0x34ABCDFFu);
}

TEST(Fields, AllBytesPrintable)
{
    struct Case {
        const char* bytes;
        int count;
        bool expected;
    };
    const Case cases[] = {
        {"", 0, true},  // nothing to fail; the inspector's views refuse an empty text themselves
        {" ~", 2, true},  // both ends of the class
        {"ab\x1f", 3, false},
        {"\x7f", 1, false},
        {"a\tb", 3, false},
        {"\x80", 1, false},
        {"\xff", 1, false},
        {"abc\0", 4, false},  // a zero byte inside the run
    };
    for (const Case& c : cases)
        EXPECT_EQ(all_bytes_printable(reinterpret_cast<const uint8_t*>(c.bytes), c.count), c.expected)
            << "run \"" << c.bytes << "\" of " << c.count;
}

TEST(DeviceNames, StemInAnyCaseWithAnyExtensionOrTrailingSpaces)
{
    struct Case {
        const char* name;
        bool device;
    };
    const Case cases[] = {
        {"NUL", true},
        {"nul.lib", true},
        {"Aux", true},
        {"aux.tar.gz", true},
        {"Com1.LiB. .", true},
        {"lpt9 ", true},
        {"con .txt", true},
        {"prn.", true},
        {"CONOUT$", true},
        {"com0", true},
        {"com\xC2\xB9.lib", true},  // COM with a superscript one
        {"aux:stream", true},
        {"nul_", false},
        {"nulx.lib", false},
        {"com10", false},
        {"lpt", false},
        {" aux", false},  // spaces count at the start
        {"con_lib", false},
        {".nul", false},  // the stem is empty
        {"", false},
        {"com\xC2\xB4", false},  // an acute accent is no superscript digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_device_file_name(c.name, strlen(c.name)), c.device) << '"' << c.name << '"';
    // Only `length` bytes count: "nul" inside a longer buffer.
    EXPECT_TRUE(is_device_file_name("nulcake", 3));
    // A name of spaces alone: passing over them stops at its first byte
    // (on the heap, so that a read before it is seen by the sanitizers).
    const std::vector<char> spaces(3, ' ');
    EXPECT_FALSE(is_device_file_name(spaces.data(), spaces.size()));
}

TEST(Fields, InBodyEndsBeforeTheChecksumByte)
{
    // L = 8: the body is offsets 2 to 6, the checksum byte is at 7; the
    // counted text at 4 counts 2 bytes (5 and 6).
    const ObjectRecord record = record_of({0x86, 0x08, 0, 0, 2, 'a', 'b', 0});
    EXPECT_TRUE(field_in_body(record, 2, 5));
    EXPECT_FALSE(field_in_body(record, 2, 6));
    EXPECT_FALSE(field_in_body(record, 7, 1));
    EXPECT_TRUE(counted_text_in_body(record, 4));
    EXPECT_TRUE(counted_text_in_body(record, 3)) << "an empty text";
    EXPECT_FALSE(counted_text_in_body(record, 5)) << "'a' counts 97 bytes";
    EXPECT_FALSE(counted_text_in_body(record, 7)) << "the length byte is the checksum byte";
    // One byte shorter: the text's last byte is now the checksum byte.
    EXPECT_FALSE(counted_text_in_body(record_of({0x86, 0x07, 0, 0, 2, 'a', 'b'}), 4));
}

struct EntryCase {
    const char* what;
    std::vector<uint8_t> record;  // type, length, entries, checksum byte
    ExportEntryFit fit;
    ExportEntry expected;  // compared as far as the fit says it is filled
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.what; }

class ExportEntryStep : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ExportEntryStep, YieldsKindAndName)
{
    const EntryCase& c = GetParam();
    ExportEntry found{};
    ASSERT_EQ(read_export_entry(record_of(c.record), export_first_entry_offset, found), c.fit) << c.what;
    if (c.fit == ENTRY_KIND_OUTSIDE)
        return;
    EXPECT_EQ(found.kind, c.expected.kind);
    EXPECT_EQ(found.kind_has_layout, c.expected.kind_has_layout);
    EXPECT_EQ(found.name_length_offset, c.expected.name_length_offset);
    if (c.fit == ENTRY_FITS) {
        EXPECT_EQ(found.name_length, c.expected.name_length);
        EXPECT_EQ(found.next_entry, c.expected.next_entry);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportEntryStep,
    ::testing::Values(
        EntryCase{"Kind00", {0x14, 14, 0, 0, 0x00, 0, 0, 0, 0, 3, 'a', 'b', 'c', 0}, ENTRY_FITS, {0x00, true, 9, 3, 13}},
        EntryCase{"Kind40NameOneFurther", {0x14, 14, 0, 0, 0x40, 0, 0, 0, 0, 0, 2, 'a', 'b', 0}, ENTRY_FITS,
                  {0x40, true, 10, 2, 13}},
        EntryCase{"UnknownKindNameAtEntryStart", {0x14, 8, 2, 'a', 0x10, 0, 0, 0}, ENTRY_FITS, {0x10, false, 2, 2, 5}},
        EntryCase{"NoKindByte", {0x14, 5, 0, 0, 0}, ENTRY_KIND_OUTSIDE, {}},
        EntryCase{"NameLengthByteIsTheChecksumByte", {0x14, 10, 0, 0, 0x00, 0, 0, 0, 0, 0}, ENTRY_NAME_OUTSIDE,
                  {0x00, true, 9, 0, 0}},
        EntryCase{"NameRunsIntoTheChecksumByte", {0x14, 12, 0, 0, 0x20, 0, 0, 0, 0, 2, 'a', 0}, ENTRY_NAME_OUTSIDE,
                  {0x20, true, 9, 0, 0}}),
    [](const ::testing::TestParamInfo<EntryCase>& param) { return std::string(param.param.what); });

// A module header record of variant 0xB0 with a 4-byte program name and a
// 3-byte ENV? | ARC? string, and a source record with S = 5 and T = 3; the
// checksum byte is not computed (the decoding does not look at it).
std::vector<uint8_t> module_header_b0()
{
    std::vector<uint8_t> bytes = {0x83, 0, 0xB0};
    for (char c : std::string("201203170930"))
        bytes.push_back(uint8_t(c));
    bytes.resize(24, 0);
    bytes.insert(bytes.end(), {0x12, 0x34, 0x56, 0x78, 0, 0, 4, 'N', 'A', 'M', 'E', 3, 'E', 'N', 'V', 0});
    bytes[1] = uint8_t(bytes.size());
    return bytes;
}

std::vector<uint8_t> source_5_3()
{
    std::vector<uint8_t> bytes = {0x86, 0, 0, 0, 0, 0, 0, 0, 0, 5, 'a', '.', 'c', 'c', 'c', 3, 'c', 'c', 'x'};
    for (char c : std::string("201203154510"))
        bytes.push_back(uint8_t(c));
    bytes.push_back(0);
    bytes[1] = uint8_t(bytes.size());
    return bytes;
}

TEST(Decoding, FieldsLieWhereTheLayoutPutsThem)
{
    const ModuleHeaderFields module = decode_module_header(record_of(module_header_b0()));
    EXPECT_EQ(module.fields, MODULE_FIELD_COUNT);
    EXPECT_EQ(module.variant, 0xB0);
    EXPECT_TRUE(module.variant_has_layout);
    EXPECT_EQ(module.timestamp.offset, 3);
    EXPECT_EQ(module.timestamp.size, 12);
    EXPECT_EQ(module.entry_field, 0x12345678u) << "record offsets 24 to 27";
    EXPECT_EQ(module.program_name.offset, 31);
    EXPECT_EQ(module.program_name.size, 4);
    EXPECT_EQ(module.env_string.offset, 36) << "its length byte at 35";
    EXPECT_EQ(module.env_string.size, 3);

    const SourceFields source = decode_source(record_of(source_5_3()));
    EXPECT_EQ(source.fields, SOURCE_FIELD_COUNT);
    EXPECT_EQ(source.file_name.offset, 10);
    EXPECT_EQ(source.file_name.size, 5);
    EXPECT_EQ(source.tool_name.offset, 16) << "its length byte at 15";
    EXPECT_EQ(source.tool_name.size, 3);
    EXPECT_EQ(source.timestamp.offset, 19);
    EXPECT_EQ(source.timestamp.size, 12);
}

// Cut at every length, a record keeps exactly the fields that end before
// its checksum byte, in their order.
TEST(Decoding, EndsAtTheFirstFieldThatReachesTheChecksumByte)
{
    const std::vector<uint8_t> module = module_header_b0();
    const int module_field_ends[] = {3, 15, 28, 35, 39};  // past the variant, stamp, entry, name, string
    const std::vector<uint8_t> source = source_5_3();
    const int source_field_ends[] = {15, 19, 31};
    for (int length = 2; length <= int(module.size()); ++length) {
        std::vector<uint8_t> bytes(module.begin(), module.begin() + length);
        bytes[1] = uint8_t(length);
        int expected = 0;
        for (int end : module_field_ends)
            expected += end <= length - 1;
        EXPECT_EQ(decode_module_header(record_of(bytes)).fields, expected) << "length " << length;
    }
    for (int length = 2; length <= int(source.size()); ++length) {
        std::vector<uint8_t> bytes(source.begin(), source.begin() + length);
        bytes[1] = uint8_t(length);
        int expected = 0;
        for (int end : source_field_ends)
            expected += end <= length - 1;
        EXPECT_EQ(decode_source(record_of(bytes)).fields, expected) << "length " << length;
    }
}

TEST(Decoding, VariantWithoutALayoutEndsAfterTheTimestamp)
{
    std::vector<uint8_t> bytes = module_header_b0();
    bytes[2] = 0x40;
    const ModuleHeaderFields decoded = decode_module_header(record_of(bytes));
    EXPECT_FALSE(decoded.variant_has_layout);
    EXPECT_EQ(decoded.fields, MODULE_ENTRY_FIELD);
}

// The first argument decides the form; every other argument is a name,
// whatever it looks like.
TEST(CommandLine, FirstArgumentDecidesTheForm)
{
    struct FormCase {
        std::vector<std::string> arguments;  // after the program's name
        CommandLineForm form;
        std::vector<std::string> names;  // COMMAND_NAMES: the arguments that remain
    };
    const FormCase cases[] = {
        {{}, COMMAND_NAMES, {}},
        {{"a.lib", "-h", "--"}, COMMAND_NAMES, {"a.lib", "-h", "--"}},
        {{"-"}, COMMAND_NAMES, {"-"}},
        {{""}, COMMAND_NAMES, {""}},
        {{"-h"}, COMMAND_HELP, {}},
        {{"--help", "x"}, COMMAND_HELP, {}},
        {{"-V"}, COMMAND_VERSION, {}},
        {{"--version"}, COMMAND_VERSION, {}},
        {{"--tool", "x"}, COMMAND_TOOL_OPTION, {}},
        {{"-H"}, COMMAND_UNKNOWN_OPTION, {}},
        {{"-v"}, COMMAND_UNKNOWN_OPTION, {}},
        {{"--helpx"}, COMMAND_UNKNOWN_OPTION, {}},
        {{"---"}, COMMAND_UNKNOWN_OPTION, {}},
        {{"-list", "a.obj"}, COMMAND_UNKNOWN_OPTION, {}},
        {{"--"}, COMMAND_NAMES, {}},
        {{"--", "-odd.lib", "a.obj"}, COMMAND_NAMES, {"-odd.lib", "a.obj"}},
        {{"--", "--help"}, COMMAND_NAMES, {"--help"}},
        {{"--", "--tool"}, COMMAND_NAMES, {"--tool"}},
        {{"--", "--"}, COMMAND_NAMES, {"--"}},
    };
    for (const FormCase& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += " '" + argument + "'";
        SCOPED_TRACE(shown);
        std::vector<std::string> texts = {"tool"};
        texts.insert(texts.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& text : texts) argv.push_back(&text[0]);
        argv.push_back(nullptr);
        const CommandLine line = read_command_line(static_cast<int>(texts.size()), argv.data(),
                                                   [](const char* a) { return std::string(a) == "--tool"; });
        EXPECT_EQ(line.form, c.form);
        if (c.form == COMMAND_TOOL_OPTION || c.form == COMMAND_UNKNOWN_OPTION) {
            ASSERT_EQ(line.count, static_cast<int>(texts.size()));
            EXPECT_EQ(line.arguments[1], argv[1]);
        }
        if (c.form != COMMAND_NAMES)
            continue;
        std::vector<std::string> names;
        for (int i = 1; i < line.count; ++i) names.push_back(line.arguments[i]);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(line.arguments[line.count], nullptr);
    }
}

}  // namespace

namespace {

// The words of a text, in order, whatever the white space between them.
std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

size_t columns_of(const std::string& line)
{
    size_t column = 0;
    for (const char c : line) column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
    return column;
}

}  // namespace

// The help as a console of a given width shows it: every line shorter than
// the width, every word kept in its order, a description's later lines
// under its start, and with too little room every description under its
// command.
TEST(CommandLine, HelpLaidOutForAConsoleKeepsEveryWordWithinItsWidth)
{
    const std::string help =
        "orvex, the library builder.\n"
        "\torvex --list LIBFILE                      list the modules and the symbols of a library, "
        "one line each, tab-separated\n"
        "\torvex --print LIBFILE MODULE              write one module's object file to standard output\n"
        "\n"
        "A last paragraph of plain text that is long enough to be broken between its words at least once.\n";
    EXPECT_EQ(help_laid_out(help, 0), help) << "0 columns: as written";
    for (const size_t columns : {size_t(80), size_t(60)}) {
        SCOPED_TRACE(columns);
        const std::string laid = help_laid_out(help, columns);
        EXPECT_EQ(words_of(laid), words_of(help));
        std::vector<std::string> lines;
        for (size_t at = 0; at < laid.size();) {
            const size_t end = laid.find('\n', at);
            lines.push_back(laid.substr(at, end - at));
            at = end + 1;
        }
        for (const std::string& line : lines) EXPECT_LT(columns_of(line), columns) << line;
        // The --list line goes on under the start of its description.
        const std::string description = "list the modules";
        size_t list_line = 0;
        while (list_line < lines.size() && lines[list_line].find(description) == std::string::npos) ++list_line;
        ASSERT_LT(list_line + 1, lines.size());
        const std::string& first = lines[list_line];
        const size_t indent = columns_of(first.substr(0, first.find(description)));
        const std::string& next = lines[list_line + 1];
        EXPECT_EQ(next.find_first_not_of(' '), indent) << next;
    }
    // At 40 columns the commands leave less than half the width: every
    // description goes under its command, 16 columns in.
    const std::string narrow = help_laid_out(help, 40);
    EXPECT_EQ(words_of(narrow), words_of(help));
    EXPECT_NE(narrow.find("\torvex --list LIBFILE\n                list the"), std::string::npos) << narrow;
    EXPECT_NE(narrow.find("\torvex --print LIBFILE MODULE\n                write one"), std::string::npos) << narrow;
}
