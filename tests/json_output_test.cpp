#include <gtest/gtest.h>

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

}  // namespace
