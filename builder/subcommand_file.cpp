#include "subcommand_file.h"

#include <cstdio>
#include <cstring>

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

LineKind kind_of(LineWords& line)
{
    // An empty line has an empty keyword; a longer first word than the room
    // keeps 31 characters: neither is a keyword.
    fold_to_lower(line.keyword, sizeof line.keyword);
    const bool input = strcmp(line.keyword, "input") == 0;
    if (!input && strcmp(line.keyword, "output") != 0)
        return LINE_PASSED_OVER;
    // A keyword line that does not count names a file that would be
    // missing from the library without a word.
    if (line.words != 2 || line.name_length > subcommand_name_max)
        return LINE_REFUSED;
    return input ? LINE_INPUT : LINE_OUTPUT;
}

// Past the limit the count stops growing: one more than the limit is all
// that "too many object files" needs, and a file of 2^31 lines cannot wrap
// it round.
int32_t count_one_more(int32_t count)
{
    return count > name_list_size ? count : count + 1;
}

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
    int32_t count = 2;
    TextReader text;
    start_text(text, file);
    // 64 bits: a file of 2^31 newlines must not wrap the number round.
    long long line_number = 1;
    LineWords line{};
    bool line_begun = false;
    for (;;) {
        const int c = next_text_byte(text);
        if (c != EOF && c != '\n') {
            add_to_line(line, c);
            line_begun = true;
            continue;
        }
        if (!line_begun && c == EOF)
            break;
        // Bytes of a mark that the line's end cut short are text.
        if (line.mark_bytes > 0)
            add_to_line(line, ' ');
        const LineKind kind = kind_of(line);
        if (kind == LINE_REFUSED) {
            fprintf(stderr, "%s:%lld: '%s' needs exactly one name of at most 31 characters.\n", file_name,
                    line_number, line.keyword);
            return SUBCOMMAND_REFUSED;
        }
        if (kind == LINE_INPUT && count - 2 >= max_object_names) {
            count = count_one_more(count);  // counted, not stored: the run reports too many files
        } else if (kind != LINE_PASSED_OVER) {
            const char* stored = append_to_pool(line.name, line.name_length);
            if (stored == nullptr) {
                fprintf(stderr, "string buffer overflow.\n");
                return 0;
            }
            if (kind == LINE_INPUT)
                name_list[count++] = stored;
            else
                name_list[1] = stored;
        }
        if (c == EOF)
            break;
        ++line_number;
        line = LineWords{};
        line_begun = false;
    }
    return count;
}
