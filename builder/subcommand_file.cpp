#include "subcommand_file.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "builder_tables.h"
#include "lower_case.h"
#include "input_file.h"
#include "platform.h"
#include "subcommand_text.h"

namespace {

constexpr int max_object_names = name_list_size - 2;
constexpr int32_t beyond_room = subcommand_name_max + 1;  // a word this long never counts

// The first words of one physical line, whatever the line's length: the
// first two as far as their room goes, their lengths and the number of
// words (up to 3, enough to know there is more).
struct LineWords {
    char keyword[subcommand_name_max + 1];
    char name[subcommand_name_max + 1];
    int32_t keyword_length;
    int32_t name_length;
    int32_t words;
    bool in_word;
    bool hidden;  // after a zero byte, which ends what the line says
    int32_t mark_bytes;  // of a UTF-8 byte order mark before the line's first word
};

// An empty line; the words' rooms keep what an earlier line left past
// their terminating zero bytes. (Clearing them whole, for every line of a
// long file, would cost more than reading it.)
void start_line(LineWords& line)
{
    line.keyword[0] = '\0';
    line.name[0] = '\0';
    line.keyword_length = 0;
    line.name_length = 0;
    line.words = 0;
    line.in_word = false;
    line.hidden = false;
    line.mark_bytes = 0;
}

// A UTF-8 byte order mark, as two files joined with cat leave one at the
// start of a line: before the first word it is white space.
constexpr char byte_order_mark[] = "\xEF\xBB\xBF";
constexpr int32_t byte_order_mark_size = sizeof byte_order_mark - 1;

bool is_white(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One more character of a word with `length` characters so far; the
// length stops growing past the room.
void add_to_word(char* word, int32_t& length, int c)
{
    if (length < subcommand_name_max) {
        word[length] = static_cast<char>(c);
        word[length + 1] = '\0';
    }
    if (length < beyond_room)
        ++length;
}

void add_character(LineWords& line, int c);

void add_to_line(LineWords& line, int c)
{
    if (line.hidden)
        return;
    if (line.words == 0) {
        if (c == static_cast<unsigned char>(byte_order_mark[line.mark_bytes])) {
            if (++line.mark_bytes == byte_order_mark_size)
                line.mark_bytes = 0;
            return;
        }
        // Bytes of a mark that are not the whole mark are text.
        const int32_t held = line.mark_bytes;
        line.mark_bytes = 0;
        for (int32_t k = 0; k < held; ++k)
            add_character(line, static_cast<unsigned char>(byte_order_mark[k]));
    }
    add_character(line, c);
}

void add_character(LineWords& line, int c)
{
    if (line.hidden)
        return;
    if (c == '\0') {
        line.hidden = true;
        return;
    }
    if (is_white(c)) {
        line.in_word = false;
        return;
    }
    if (!line.in_word && line.words < 3)
        ++line.words;
    line.in_word = true;
    if (line.words == 1)
        add_to_word(line.keyword, line.keyword_length, c);
    else if (line.words == 2)
        add_to_word(line.name, line.name_length, c);
}

enum LineKind { LINE_PASSED_OVER, LINE_INPUT, LINE_OUTPUT, LINE_REFUSED };

// The keyword that a line's first word is, whatever the case of its
// letters; LINE_PASSED_OVER for any other word. An empty line has an empty
// first word; a first word longer than the room keeps 31 characters:
// neither is a keyword.
LineKind keyword_of(const LineWords& line)
{
    const std::string_view word(line.keyword, static_cast<size_t>(line.keyword_length));
    if (same_but_for_case(word, "input"))
        return LINE_INPUT;
    if (same_but_for_case(word, "output"))
        return LINE_OUTPUT;
    return LINE_PASSED_OVER;
}

LineKind kind_of(LineWords& line)
{
    const LineKind keyword = keyword_of(line);
    if (keyword == LINE_PASSED_OVER)
        return LINE_PASSED_OVER;
    // A keyword line that does not count names a file that would be
    // missing from the library without a word. Its message shows the
    // keyword in lower case.
    fold_to_lower(line.keyword, sizeof line.keyword);
    if (line.words != 2 || line.name_length > subcommand_name_max)
        return LINE_REFUSED;
    return keyword;
}

// Past the limit the count stops growing: one more than the limit is all
// that "too many object files" needs, and a file of 2^31 lines cannot wrap
// it round.
int32_t count_one_more(int32_t count)
{
    return count > name_list_size ? count : count + 1;
}

// True when nothing more of the line can change what it says: its words
// are past what a keyword line may have, a zero byte hid the rest, or its
// first word, ended or too long already, is none of the keywords.
bool line_settled(const LineWords& line)
{
    // "output" is the longest keyword.
    constexpr int32_t keyword_max = 6;
    if (line.hidden || line.words >= 3)
        return true;
    if (line.words == 0 || (line.words == 1 && line.in_word && line.keyword_length <= keyword_max))
        return false;
    return keyword_of(line) == LINE_PASSED_OVER;
}

// The reading of the lines: the names taken so far, and the line being read.
struct Lines {
    const char* file_name;       // for the messages
    const char* (&name_list)[name_list_size];
    int32_t count;               // 2 + the input lines that counted
    long long line_number;       // 64 bits: a file of 2^31 newlines must not wrap it round
    LineWords line;
    bool line_begun;             // a byte of it has been read
    bool settled;                // see line_settled: the rest of it is passed over
    int32_t result;              // what the reading gives when end_line stops it
};

// The line's bytes in `block` from `at` on, up to its end (a newline, or
// the block's end: `got`); returns where they stop. The bytes after the
// line is settled are only looked through for its end.
size_t take_line_bytes(Lines& lines, const uint8_t* block, size_t at, size_t got)
{
    if (!lines.settled) {
        for (; at < got && block[at] != '\n'; ++at) {
            add_to_line(lines.line, block[at]);
            lines.line_begun = true;
            if (line_settled(lines.line)) {
                lines.settled = true;
                ++at;
                break;
            }
        }
        if (!lines.settled)
            return at;
    }
    const void* end = at < got ? memchr(block + at, '\n', got - at) : nullptr;
    return end == nullptr ? got : static_cast<size_t>(static_cast<const uint8_t*>(end) - block);
}

// What the line says, taken into the names; false, with lines.result set,
// when it ends the reading.
bool end_line(Lines& lines)
{
    LineWords& line = lines.line;
    // Bytes of a mark that the line's end cut short are text.
    if (line.mark_bytes > 0)
        add_to_line(line, ' ');
    const LineKind kind = kind_of(line);
    if (kind == LINE_REFUSED) {
        fprintf(stderr, "%s:%lld: '%s' needs exactly one name of at most 31 characters.\n", lines.file_name,
                lines.line_number, line.keyword);
        lines.result = SUBCOMMAND_REFUSED;
        return false;
    }
    if (kind == LINE_INPUT && lines.count - 2 >= max_object_names) {
        lines.count = count_one_more(lines.count);  // counted, not stored: the run reports too many files
    } else if (kind != LINE_PASSED_OVER) {
        const char* stored = append_to_pool(line.name, line.name_length);
        if (stored == nullptr) {
            fprintf(stderr, "string buffer overflow.\n");
            lines.result = 0;
            return false;
        }
        if (kind == LINE_INPUT)
            lines.name_list[lines.count++] = stored;
        else
            lines.name_list[1] = stored;
    }
    ++lines.line_number;
    start_line(line);
    lines.line_begun = false;
    lines.settled = false;
    return true;
}

// True when a line's first byte already shows that the line names nothing:
// it begins a word that is no keyword ("input" and "output" begin with i
// and o), and is not white space or the first byte of a byte order mark.
bool passed_over_from_its_first_byte(uint8_t c)
{
    const char lower = lower_case_of(static_cast<char>(c));
    return !is_white(c) && c != '\0' && c != static_cast<unsigned char>(byte_order_mark[0]) && lower != 'i' &&
           lower != 'o';
}

// The file is read in blocks this large, a read call each.
constexpr size_t text_block_size = 64 * 1024;

}  // namespace

int32_t read_subcommand_file(const char* file_name, const char* (&name_list)[name_list_size])
{
    name_list[1] = nullptr;
    // Binary, so that every system reads the same lines: the CR of a CR LF
    // is white space to the fields, and a text stream on Windows would end
    // the file at a Ctrl+Z byte.
    FILE* file = open_input_file(file_name);
    if (file == nullptr) {
        fprintf(stderr, "can't open %s\n", file_name);
        return 0;
    }
    const int32_t count = read_subcommand_lines(file, file_name, name_list);
    fclose(file);  // read only: nothing is lost if the close fails
    return count;
}

int32_t read_subcommand_lines(FILE* file, const char* file_name, const char* (&name_list)[name_list_size])
{
    name_list[1] = nullptr;
    Lines lines{file_name, name_list, 2, 1, LineWords{}, false, false, 0};
    start_line(lines.line);
    TextReader text;
    start_text(text, file);
    static uint8_t block[text_block_size];
    for (;;) {
        const size_t got = read_text(text, block, sizeof block);
        for (size_t at = 0; at < got;) {
            // Most lines of a long file are comments: such a line whose end
            // is in this block is counted and passed over at once.
            if (!lines.line_begun && passed_over_from_its_first_byte(block[at])) {
                const void* end = memchr(block + at, '\n', got - at);
                if (end != nullptr) {
                    at = static_cast<size_t>(static_cast<const uint8_t*>(end) - block) + 1;
                    ++lines.line_number;
                    continue;
                }
            }
            at = take_line_bytes(lines, block, at, got);
            if (at == got)
                break;
            // At a line's end.
            if (!end_line(lines))
                return lines.result;
            ++at;
        }
        if (got < sizeof block)
            break;
    }
    if (lines.line_begun && !end_line(lines))
        return lines.result;
    return lines.count;
}
