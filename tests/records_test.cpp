#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "object_record.h"
#include "record_layout.h"

namespace {

// Walks the bytes with read_record; returns each result in order, up to and
// including the first that is not RECORD_WHOLE.
std::vector<RecordReadResult> walk(std::vector<uint8_t> bytes, std::vector<ObjectRecord>* whole = nullptr)
{
    bytes.push_back(0);  // fmemopen wants a non-empty buffer; the size excludes it
    FILE* stream = fmemopen(bytes.data(), bytes.size() - 1, "rb");
    EXPECT_NE(stream, nullptr);
    std::vector<RecordReadResult> results;
    ObjectRecord record{};
    RecordReadResult r;
    do {
        r = read_record(stream, record);
        results.push_back(r);
        if (r == RECORD_WHOLE && whole) whole->push_back(record);
    } while (r == RECORD_WHOLE && results.size() < 100);
    fclose(stream);
    return results;
}

ObjectRecord record_of(std::vector<uint8_t> bytes)
{
    ObjectRecord record{};
    record.type = bytes[0];
    record.length = bytes[1];
    std::copy(bytes.begin(), bytes.end(), record.bytes);
    return record;
}

using R = std::vector<RecordReadResult>;

struct WalkCase {
    const char* what;
    std::vector<uint8_t> bytes;
    R expected;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

class RecordWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(RecordWalk, GivesResultsInOrder)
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

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordWalk,
    ::testing::Values(
        WalkCase{"EmptyFile", {}, R{RECORD_END}},
        WalkCase{"OneByte", {0x14}, R{RECORD_END}},
        WalkCase{"StrayByteAfterRecord", {0x14, 0x03, 0xE8, 0x99}, R{RECORD_WHOLE, RECORD_END}},
        WalkCase{"TwoRecords", {0x14, 0x03, 0xE8, 0xFD, 0x02}, R{RECORD_WHOLE, RECORD_WHOLE, RECORD_END}},
        WalkCase{"Length0", {0x14, 0x00, 0x00, 0x00}, R{RECORD_CUT_SHORT}},
        WalkCase{"Length1", {0x14, 0x01}, R{RECORD_CUT_SHORT}},
        WalkCase{"Length2IsHeaderOnly", {0xFD, 0x02}, R{RECORD_WHOLE, RECORD_END}},
        WalkCase{"Length255", record_255(), R{RECORD_WHOLE, RECORD_END}},
        WalkCase{"MissingChecksumByte", {0x14, 0x04, 0x00}, R{RECORD_CUT_SHORT}},
        WalkCase{"LengthBeyondTheFile", {0x14, 0x03, 0xE8, 0x14, 0x20, 0x00}, R{RECORD_WHOLE, RECORD_CUT_SHORT}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.what); });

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

TEST(RecordWalk, ReadsNoFurtherThanTheRecord)
{
    std::vector<uint8_t> bytes = {0x14, 0x03, 0xE8, 0x55, 0x66};
    bytes.push_back(0);
    FILE* stream = fmemopen(bytes.data(), bytes.size() - 1, "rb");
    ASSERT_NE(stream, nullptr);
    ObjectRecord record{};
    ASSERT_EQ(read_record(stream, record), RECORD_WHOLE);
    EXPECT_EQ(ftell(stream), 3);
    EXPECT_EQ(fgetc(stream), 0x55);
    fclose(stream);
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

TEST(Checksum, WriterComplementsTheSum)
{
    const uint8_t empty_export[] = {0x14, 0x03};
    EXPECT_EQ(record_checksum(empty_export, 2), 0xE8);
    const uint8_t wraps[] = {0xFF, 0xFF, 0x03};
    EXPECT_EQ(record_checksum(wraps, 3), 0xFF - 0x01);
    EXPECT_EQ(record_checksum(nullptr, 0), 0xFF);
}

TEST(Layout, ModuleNameOffsetByVariant)
{
    EXPECT_EQ(module_name_offset(0x00), 34);
    EXPECT_EQ(module_name_offset(0x20), 38);
    EXPECT_EQ(module_name_offset(0xA0), 34);
    EXPECT_EQ(module_name_offset(0xB0), 30);
    EXPECT_EQ(module_name_offset(0xC0), 30);
    for (int v : {0x01, 0x10, 0x40, 0x80, 0xB1, 0xFF})
        EXPECT_FALSE(module_name_offset(static_cast<uint8_t>(v)).has_value()) << v;
}

TEST(Layout, ExportNameOffsetByKind)
{
    EXPECT_EQ(export_name_offset(0x00), 7);
    EXPECT_EQ(export_name_offset(0x20), 7);
    EXPECT_EQ(export_name_offset(0x40), 8);
    for (int k : {0x01, 0x10, 0x41, 0x80, 0xFF})
        EXPECT_FALSE(export_name_offset(static_cast<uint8_t>(k)).has_value()) << k;
}

TEST(Layout, BigEndianRead)
{
    const uint8_t bytes[] = {0x00, 0x12, 0x34, 0xAB, 0xCD, 0xFF};
    EXPECT_EQ(read_u32_be(bytes, 1), 0x1234ABCDu);
    EXPECT_EQ(read_u32_be(bytes, 2), 0x34ABCDFFu);
}

}  // namespace
