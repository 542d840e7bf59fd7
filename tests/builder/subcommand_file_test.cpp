// The subcommand file reader over text in memory: which lines count, which
// are passed over as comments, and which are refused with their message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "builder_tables.h"
#include "subcommand_file.h"
#include "test_support.h"

namespace {

struct Reading {
    int32_t count;
    std::string messages;
    std::string library;  // entry 1, "" when null
};

Reading read_text(const std::string& text)
{
    reset_builder_tables();
    const char* name_list[name_list_size] = {};
    FILE* in = stream_over(std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_NE(in, nullptr);
    if (in == nullptr) return {};
    ::testing::internal::CaptureStderr();
    const int32_t count = read_subcommand_lines(in, "t.txt", name_list);
    Reading reading{count, ::testing::internal::GetCapturedStderr(), name_list[1] ? name_list[1] : ""};
    fclose(in);
    return reading;
}

std::string refusal(int line, const std::string& keyword)
{
    return "t.txt:" + std::to_string(line) + ": '" + keyword +
           "' needs exactly one name of at most 31 characters.\n";
}

struct PieceCase {
    const char* what;
    std::string line;  // line 2, between an "output" and an "input" line
    int32_t count;     // 3 when passed over, SUBCOMMAND_REFUSED when refused
    std::string messages;
};

TEST(SubcommandFile, LinesWithAKeywordCountOrAreRefused)
{
    const std::string name31(31, 'n');
    const std::string blanks250(250, ' ');
    const PieceCase cases[] = {
        {"a name of 31 characters counts", "input " + name31, 4, ""},
        {"a name of 32 characters", "input " + name31 + "x", SUBCOMMAND_REFUSED, refusal(2, "input")},
        {"a name with a space", "input my file.obj", SUBCOMMAND_REFUSED, refusal(2, "input")},
        {"a keyword alone", "output", SUBCOMMAND_REFUSED, refusal(2, "output")},
        {"a keyword in capitals, alone", "INPUT", SUBCOMMAND_REFUSED, refusal(2, "input")},
        {"a mixed-case keyword and two names", "OutPut a.lib b.lib", SUBCOMMAND_REFUSED, refusal(2, "output")},
        {"a keyword alone before CR LF", "input\r", SUBCOMMAND_REFUSED, refusal(2, "input")},
        {"a comment line", "# input x.obj is the timer", 3, ""},
        {"three words without a keyword", "library is lib.lib", 3, ""},
        {"a word that only begins like a keyword", "inputs", 3, ""},
        {"a blank line", "", 3, ""},
        {"blanks and tabs", " \t  \t", 3, ""},
        {"a 300-character line with the keyword at its first piece's end",
         blanks250 + "input x.obj" + std::string(39, ' '), SUBCOMMAND_REFUSED, refusal(2, "input")},
        {"a 300-character comment line", "#" + std::string(299, 'x'), 3, ""},
        {"a lone keyword in a long line's second piece", std::string(255, 'x') + " output",
         SUBCOMMAND_REFUSED, refusal(2, "output")},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = read_text("output lib.lib\n" + c.line + "\ninput x.obj\n");
        EXPECT_EQ(reading.count, c.count);
        EXPECT_EQ(reading.messages, c.messages);
    }
}

TEST(SubcommandFile, KeywordCaseFoldsAndNamesKeepTheirs)
{
    const Reading reading = read_text("OUTPUT Lib.LIB\nInput X.obj\n");
    EXPECT_EQ(reading.count, 3);
    EXPECT_EQ(reading.library, "Lib.LIB");
    EXPECT_EQ(reading.messages, "");
}

TEST(SubcommandFile, LineNumbersCountNewlines)
{
    // A zero byte hides the rest of its line from the fields, not its
    // newline from the count; the refusal stops the reading at once.
    const std::string text = std::string("output lib.lib\n# x\0y\n\n", 22) + "input a.obj\n" + "input\n" + "input";
    const Reading reading = read_text(text);
    EXPECT_EQ(reading.count, SUBCOMMAND_REFUSED);
    EXPECT_EQ(reading.messages, refusal(5, "input"));
}

TEST(SubcommandFile, CountStopsOnePastTheLimit)
{
    // 100000 input lines count as 257 object files, not 100000: a count
    // that kept growing would wrap round at 2^31 lines.
    std::string text = "output lib.lib\n";
    for (int i = 0; i < 100000; ++i) text += "input a.obj\n";
    Reading reading = read_text(text);
    EXPECT_EQ(reading.count, name_list_size + 1);
    EXPECT_EQ(reading.library, "lib.lib");

    // Past the limit the lines are still read: a refusal there still counts.
    reading = read_text(text + "input\n");
    EXPECT_EQ(reading.count, SUBCOMMAND_REFUSED);
    EXPECT_EQ(reading.messages, refusal(100002, "input"));
}

}  // namespace
