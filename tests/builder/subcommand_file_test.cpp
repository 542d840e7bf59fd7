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

// Each test hands a text to read_text and compares what comes back with the count, messages and
// names it expects. The strings here are copies, so one reading can be kept and compared after
// another call has reset the builder's tables, as the block-end test does with its expected
// reading.
struct Reading {
    // Two more than the number of input lines after an output line, since entry 2 of the name list
    // holds the first input: one output and one input give 3. A refused text gives
    // SUBCOMMAND_REFUSED instead.
    int32_t count;
    std::string messages;
    std::string library;              // entry 1, "" when null
    std::vector<std::string> inputs;  // the names stored for "input" lines
};

// Runs the reader once over the bytes of `text` and gathers its result, its stderr output and the
// names it stored. A stream that can't be opened fails the test and gives an empty reading with
// count 0.
Reading read_text(const std::string& text)
{
    // The tables are shared by all calls in the process, so each reading has to start from a
    // reset.
    reset_builder_tables();
    // Starts as all nulls, so an entry that no line filled can be told from a stored name.
    const char* name_list[name_list_size] = {};
    // Built from the range, not from a C string, so that zero bytes inside the text reach the
    // reader.
    FILE* in = stream_over(std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_NE(in, nullptr);
    // EXPECT_NE records the failure but goes on, and ASSERT_NE can't be used in a function that
    // returns a value, so the null stream needs its own return.
    if (in == nullptr) return {};
    ::testing::internal::CaptureStderr();
    // The name given here is the one that begins each refusal message, so it must agree with
    // refusal().
    const int32_t count = read_subcommand_lines(in, "t.txt", name_list);
    Reading reading{count, ::testing::internal::GetCapturedStderr(), name_list[1] ? name_list[1] : "", {}};
    // The count may be name_list_size + 1, one more than the array has entries, so the loop needs
    // the second bound as well. Entry 1 is the library, hence the start at 2.
    for (int32_t i = 2; i < count && i < name_list_size; ++i) reading.inputs.push_back(name_list[i]);
    fclose(in);
    return reading;
}

// The text in UTF-16 with its byte order mark, as PowerShell writes it;
// `text` is UTF-8 (surrogate pairs for what lies past U+FFFF).
std::string utf16(const std::string& text, bool little_endian)
{
    // Decoded to whole characters first, because a character past U+FFFF takes four bytes in UTF-8
    // but two units in UTF-16. The text must be well-formed UTF-8: neither the lead byte nor the
    // bytes after it are checked.
    std::u32string characters;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. C3 BC gives 3, then 3 << 6 | 0x3C = U+00FC.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        characters += c;
        i += static_cast<size_t>(length);
    }
    std::string out;
    // Appends one 16-bit unit in the chosen byte order; a larger value would lose its upper bits,
    // so the caller splits it first.
    const auto put = [&](char32_t unit) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += little_endian ? std::string{low, high} : std::string{high, low};
    };
    // Comes out as FF FE in little-endian order and FE FF in big-endian order.
    put(0xFEFF);
    for (char32_t c : characters) {
        if (c < 0x10000) {
            put(c);
        } else {
            // Ten bits go into each half of the pair. U+1F600 less 0x10000 is 0xF600, which gives
            // D83D and then DE00.
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// The whole expected stderr text for one refusal. The keyword is passed in small letters even
// where the line has capitals, as the message shows it that way.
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
        {"vertical tabs and form feeds are white space", "\v input\fa.obj\v\f", 4, ""},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The input line after the tested one shows that reading goes on past a line that is
        // passed over or counted.
        const Reading reading = read_text("output lib.lib\n" + c.line + "\ninput x.obj\n");
        EXPECT_EQ(reading.count, c.count);
        EXPECT_EQ(reading.messages, c.messages);
    }
}

// Several lengths lie around 255 characters. "#" and 254 x's fill exactly 255, so a read that
// stopped there would leave " input y.obj" looking like a line of its own.
TEST(SubcommandFile, LongLinesAreJudgedWhole)
{
    // Each physical line counts, or not, as a whole, however long it is and
    // wherever a bounded read would have cut it.
    const std::string long_word(100000, 'x');
    const PieceCase cases[] = {
        {"a keyword after 253 blanks", std::string(253, ' ') + "input y.obj", 4, ""},
        {"a keyword and name after 250 blanks, more blanks after",
         std::string(250, ' ') + "input y.obj" + std::string(39, ' '), 4, ""},
        {"a name 1000 blanks after its keyword", "input" + std::string(1000, ' ') + "y.obj", 4, ""},
        {"a long comment whose tail reads like an input line", "#" + std::string(254, 'x') + " input y.obj", 3,
         ""},
        {"a long word, then a lone keyword", std::string(255, 'x') + " output", 3, ""},
        {"a comment of 100000 characters", "# " + long_word, 3, ""},
        {"a word of 100000 characters that begins with a keyword", "input" + long_word + " y.obj", 3, ""},
        {"a second name 1000 blanks after the first", "input y.obj" + std::string(1000, ' ') + "z.obj",
         SUBCOMMAND_REFUSED, refusal(2, "input")},
        {"a name of 100000 characters", "input " + long_word, SUBCOMMAND_REFUSED, refusal(2, "input")},
        {"a name of 32 characters after 300 blanks", std::string(300, ' ') + "input " + std::string(32, 'n'),
         SUBCOMMAND_REFUSED, refusal(2, "input")},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = read_text("output lib.lib\n" + c.line + "\ninput x.obj\n");
        EXPECT_EQ(reading.count, c.count);
        EXPECT_EQ(reading.messages, c.messages);
        if (c.count == 4) {
            EXPECT_EQ(reading.inputs, (std::vector<std::string>{"y.obj", "x.obj"}));
        }
    }
}

TEST(SubcommandFile, LinesAcrossTheEndOfAReadAreReadAsAnyOther)
{
    // The file is read in blocks of 64 KiB: each line starts at every place
    // up to 16 bytes before a block's end, after a comment long enough to
    // put it there, and reads as it does after a short comment.
    const std::string lines[] = {
        "input y.obj", "  INPUT y.obj", "input y.obj z.obj", "# input y.obj", "\xEF\xBB\xBFinput y.obj",
        "\xEF\xBBinput y.obj", std::string("inp\0ut y.obj", 12), "input " + std::string(32, 'n'),
    };
    // Must equal the reader's own block size, or the lines below no longer straddle the end of a
    // read.
    const size_t block = 64 * 1024;
    const std::string head = "output lib.lib\n";
    for (const std::string& line : lines) {
        const Reading expected = read_text(head + "#\n" + line + "\ninput x.obj\n");
        for (size_t before_end = 0; before_end <= 16; ++before_end) {
            SCOPED_TRACE(line + ", " + std::to_string(before_end) + " bytes before a block's end");
            // The 2 stands for "#" and the newline. With the 15 bytes of head and before_end 0,
            // there are 65519 c's, and the tested line starts at byte 65536, the first of the
            // second block; with 16 it starts at 65520.
            const std::string comment = "#" + std::string(block - before_end - head.size() - 2, 'c') + "\n";
            const Reading reading = read_text(head + comment + line + "\ninput x.obj\n");
            EXPECT_EQ(reading.count, expected.count);
            EXPECT_EQ(reading.messages, expected.messages);
            EXPECT_EQ(reading.inputs, expected.inputs);
        }
    }
}

TEST(SubcommandFile, ByteOrderMarksAreReadAsTheirText)
{
    // The last line has no newline and must count all the same: three inputs and the library give
    // 5.
    const std::string text = "output lib.lib\r\ninput a.obj\r\n  INPUT \xC3\xBC.obj\r\ninput \xF0\x9F\x98\x80.obj";
    const std::vector<std::string> inputs = {"a.obj", "\xC3\xBC.obj", "\xF0\x9F\x98\x80.obj"};
    // U+007F, U+0080, U+07FF, U+0800, U+FFFF, U+10000 and U+10FFFF.
    const std::string edges = "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
    const std::string edges_text = "output lib.lib\ninput " + edges + "\n";
    struct MarkCase {
        const char* what;
        std::string bytes;
        int32_t count;
        std::vector<std::string> inputs;
        std::string messages;
    };
    // In the surrogate cases substr(2) drops the second piece's mark, so that only the file's
    // start has one, and the explicit length 2 keeps the leading zero byte. Bad units are expected
    // as EF BF BD, which is U+FFFD. Literals such as "\xBD" "b" are split because the b would
    // otherwise be read as part of the hex escape. A count of 2 means that only the output line
    // counted.
    const MarkCase cases[] = {
        {"UTF-8 with its byte order mark", "\xEF\xBB\xBF" + text, 5, inputs, ""},
        {"UTF-16, little-endian", utf16(text, true), 5, inputs, ""},
        {"UTF-16, big-endian", utf16(text, false), 5, inputs, ""},
        {"UTF-16 with a lone keyword on line 3", utf16("output lib.lib\r\n\r\ninput\r\n", true),
         SUBCOMMAND_REFUSED, {}, refusal(3, "input")},
        {"UTF-16 with an unpaired surrogate in a name",
         utf16("output lib.lib\ninput a", true) + std::string("\x00\xD8", 2) + utf16("b\n", true).substr(2), 3,
         {"a\xEF\xBF\xBD" "b"}, ""},
        {"UTF-16 with a lone low surrogate in a name",
         utf16("output lib.lib\ninput a", true) + std::string("\x00\xDC", 2) + utf16("b\n", true).substr(2), 3,
         {"a\xEF\xBF\xBD" "b"}, ""},
        {"UTF-16 with a lone byte at its end", utf16("output lib.lib\ninput a", true) + "b", 3,
         {"a\xEF\xBF\xBD"}, ""},
        {"UTF-16 with the first and last character of each length in UTF-8", utf16(edges_text, true), 3,
         {edges}, ""},
        // Two files joined with cat: the second's mark begins a later line.
        {"a byte order mark at the start of a later line is white space",
         "output lib.lib\n\xEF\xBB\xBFinput a.obj\n", 3, {"a.obj"}, ""},
        {"a byte order mark after the white space that begins a line", "output lib.lib\n \xEF\xBB\xBF input a.obj\n",
         3, {"a.obj"}, ""},
        {"a byte order mark after a line's first word is part of the name",
         "output lib.lib\ninput \xEF\xBB\xBF" "a.obj\n", 3, {"\xEF\xBB\xBF" "a.obj"}, ""},
        {"the start of a UTF-8 mark on a later line, then text", "output lib.lib\n\xEF\xBBinput a.obj\n", 2, {},
         ""},
        {"the start of a UTF-8 mark, then text", "\xEF\xBBinput a.obj\noutput lib.lib\n", 2, {}, ""},
        {"the start of a UTF-8 mark on a line of its own", "\xEF\xBB\ninput a.obj\noutput lib.lib\n", 3,
         {"a.obj"}, ""},
        {"the last two bytes of a UTF-8 mark after another", "A\xBB\xBFinput a.obj\noutput lib.lib\n", 2, {}, ""},
        {"the first and last byte of a UTF-8 mark around another", "\xEF" "A\xBFinput a.obj\noutput lib.lib\n", 2,
         {}, ""},
        {"a byte of a UTF-16 mark, then text", "\xFFinput a.obj\noutput lib.lib\n", 2, {}, ""},
        {"a byte of a UTF-16 mark on a line of its own", "\xFE\ninput a.obj\noutput lib.lib\n", 3, {"a.obj"},
         ""},
        {"no mark", "input a.obj\noutput lib.lib\n", 3, {"a.obj"}, ""},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = read_text(c.bytes);
        EXPECT_EQ(reading.count, c.count);
        EXPECT_EQ(reading.messages, c.messages);
        // A lone output line already gives 2, so below that there are no names to compare.
        if (c.count < 2) continue;
        EXPECT_EQ(reading.inputs, c.inputs);
        EXPECT_EQ(reading.library, "lib.lib");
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
