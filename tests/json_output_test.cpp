/*
 * Compares the JSON writer's output, byte for byte, with text spelled out here or built by a
 * second, simpler escaping loop. Each test makes a writer over a captured stream, sends it values,
 * calls json_finish and only then reads the capture. Together they cover the escaping of each byte
 * value, the layout of nested arrays and objects, and strings too long for the writer's buffer.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "json_output.h"
#include "test_support.h"

namespace {

TEST(JsonOutput, EveryByteValueStandsForItself)
{
    CapturedOutput out;
    JsonWriter json = json_writer(out.stream());
    uint8_t bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    json_bytes(json, bytes, sizeof bytes);
    json_finish(json);
    std::string expected = "\"";
    for (int i = 0; i < 256; ++i) {
        if (i == '"' || i == '\\') {
            expected += '\\';
            expected += static_cast<char>(i);
        } else if (i >= 0x20 && i <= 0x7e) {
            expected += static_cast<char>(i);
        } else {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", i);
            expected += escape;
        }
    }
    expected += "\"\n";
    EXPECT_EQ(out.text(), expected);
}

// Elements are indented by two spaces for each open level: four inside this array, which is in an
// object, and two before its closing bracket. An empty array stays as [] with no line break.
TEST(JsonOutput, ArraysPutEachElementOnALineObjectsStayOnOne)
{
    CapturedOutput out;
    JsonWriter json = json_writer(out.stream());
    json_begin_object(json);
    json_member_number(json, "format", 1);
    json_key(json, "list");
    json_begin_array(json);
    json_begin_object(json);
    json_member_text(json, "name", "a");
    json_member_bool(json, "ok", true);
    json_end_object(json);
    json_number(json, -7);
    json_null(json);
    json_end_array(json);
    json_key(json, "empty");
    json_begin_array(json);
    json_end_array(json);
    json_end_object(json);
    json_finish(json);
    EXPECT_EQ(out.text(),
              "{\"format\": 1, \"list\": [\n"
              "    {\"name\": \"a\", \"ok\": true},\n"
              "    -7,\n"
              "    null\n"
              "  ], \"empty\": []}\n");
}

// Strings longer than the writer's buffer, with escapes across every
// place where it hands its text to the stream, and numbers at both ends.
TEST(JsonOutput, LongStringsAndExtremeNumbersAsWritten)
{
    std::string bytes;
    // 7 and 256 share no factor, so the bytes run through all 256 values before they repeat, which
    // spreads escapes of both lengths through the string.
    for (size_t i = 0; bytes.size() < 3 * sizeof(JsonWriter::text); ++i)
        bytes += static_cast<char>(i * 7 % 256);
    std::string expected = "[\n  \"";
    for (unsigned char byte : bytes) {
        if (byte == '"' || byte == '\\') {
            expected += '\\';
            expected += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte <= 0x7e) {
            expected += static_cast<char>(byte);
        } else {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", byte);
            expected += escape;
        }
    }
    // LLONG_MIN has no positive counterpart in a long long, so a writer that simply negates it
    // would overflow.
    expected += "\",\n  " + std::to_string(LLONG_MIN) + ",\n  " + std::to_string(LLONG_MAX) + ",\n  0,\n  -1\n]\n";
    // The leads run from 0 to 6000 bytes in steps of 1000; the first is an empty string, still an
    // element of its own.
    for (size_t start = 0; start < 7; ++start) {
        CapturedOutput out;
        JsonWriter json = json_writer(out.stream());
        // Some pieces first, so that the string starts at another place
        // of the buffer each time.
        std::string lead(start * 1000, 'x');
        json_begin_array(json);
        json_text(json, lead);
        json_text(json, bytes);
        for (long long number : {LLONG_MIN, LLONG_MAX, 0LL, -1LL})
            json_number(json, number);
        json_end_array(json);
        json_finish(json);
        const std::string lead_text = "[\n  \"" + lead + "\",\n  \"";
        // substr(5) drops the bracket, newline, two spaces and quote that open the expected text,
        // since lead_text already has them before the lead.
        EXPECT_EQ(out.text(), lead_text + expected.substr(5)) << "after " << start * 1000 << " bytes";
    }
}

}  // namespace
