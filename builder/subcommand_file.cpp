#include "subcommand_file.h"

#include <cstdio>
#include <cstring>

#include "builder_tables.h"
#include "lower_case.h"
#include "platform.h"

namespace {

constexpr int line_piece_size = 256;  // a longer line arrives as several pieces
constexpr int max_object_names = name_list_size - 2;

// Two fields of at most subcommand_name_max characters, and a third of one
// character that only tells whether there is more on the line.
constexpr char field_pattern[] = "%31s%31s%1s";
constexpr bool has_width_at(const char* pattern, int at, int width)
{
    return pattern[at] == '0' + width / 10 && pattern[at + 1] == '0' + width % 10;
}
static_assert(has_width_at(field_pattern, 1, subcommand_name_max) &&
              has_width_at(field_pattern, 5, subcommand_name_max));

bool is_keyword(const char* word)
{
    return strcmp(word, "input") == 0 || strcmp(word, "output") == 0;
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
    FILE* file = open_file(file_name, "rb");
    // A folder opens, but reading it fails at once, which would pass for an
    // empty file.
    if (file != nullptr && is_directory_stream(file)) {
        fclose(file);
        file = nullptr;
    }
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
    int line_number = 1;
    char piece[line_piece_size];
    char keyword[subcommand_name_max + 1];
    char name[subcommand_name_max + 1];
    char third[2];
    while (fgets(piece, sizeof piece, file) != nullptr) {
        const int this_line = line_number;
        // The read stops after the first newline, so the first in the buffer
        // is this piece's own, also where a zero byte hides the piece's end
        // from strlen. (Only a last piece, at the file's end, can leave an
        // older one further on.)
        if (memchr(piece, '\n', sizeof piece) != nullptr)
            ++line_number;
        const int fields = sscanf(piece, field_pattern, keyword, name, third);
        if (fields < 1)
            continue;
        fold_to_lower(keyword, sizeof keyword);
        if (!is_keyword(keyword))
            continue;
        // A keyword line that does not count names a file that would be
        // missing from the library without a word.
        if (fields != 2) {
            fprintf(stderr, "%s:%d: '%s' needs exactly one name of at most 31 characters.\n", file_name,
                    this_line, keyword);
            return SUBCOMMAND_REFUSED;
        }
        if (strcmp(keyword, "input") == 0 && count - 2 >= max_object_names) {
            count = count_one_more(count);  // counted, not stored: the run reports too many files
            continue;
        }
        const char* stored = append_to_pool(name, static_cast<int>(strlen(name)));
        if (stored == nullptr) {
            fprintf(stderr, "string buffer overflow.\n");
            return 0;
        }
        if (strcmp(keyword, "input") == 0)
            name_list[count++] = stored;
        else
            name_list[1] = stored;
    }
    return count;
}
