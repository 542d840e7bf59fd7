#include "subcommand_file.h"

#include <cstdio>
#include <cstring>

#include "builder_tables.h"
#include "platform.h"

namespace {

constexpr int line_piece_size = 256;  // a longer line arrives as several pieces
constexpr int max_object_names = name_list_size - 2;

void fold_to_lower(char* text)
{
    for (; *text != '\0'; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
}

// Copies the name into the pool; null when it does not fit.
const char* store_in_pool(const char* name)
{
    const int length = static_cast<int>(strlen(name));
    if (pool_fill + length + 1 > string_pool_size)
        return nullptr;
    char* stored = string_pool + pool_fill;
    memcpy(stored, name, length + 1);
    pool_fill += length + 1;
    return stored;
}

}  // namespace

int32_t read_subcommand_file(const char* file_name, const char* name_list[name_list_size])
{
    name_list[1] = nullptr;
    // Binary, so that every system reads the same lines: the CR of a CR LF
    // is white space to the fields, and a text stream on Windows would end
    // the file at a Ctrl+Z byte.
    FILE* file = open_file(file_name, "rb");
    if (file == nullptr) {
        fprintf(stderr, "can't open %s\n", file_name);
        return 0;
    }
    const int32_t count = read_subcommand_lines(file, name_list);
    fclose(file);  // read only: nothing is lost if the close fails
    return count;
}

int32_t read_subcommand_lines(FILE* file, const char* name_list[name_list_size])
{
    name_list[1] = nullptr;
    int32_t count = 2;
    char piece[line_piece_size];
    // Field widths match the "%31s" conversions below.
    char keyword[32];
    char name[32];
    char third[2];
    while (fgets(piece, sizeof piece, file) != nullptr) {
        if (sscanf(piece, "%31s%31s%1s", keyword, name, third) != 2)
            continue;
        fold_to_lower(keyword);
        if (strcmp(keyword, "input") == 0) {
            if (count - 2 >= max_object_names) {
                ++count;  // counted, not stored: the run reports too many files
                continue;
            }
            const char* stored = store_in_pool(name);
            if (stored == nullptr) {
                fprintf(stderr, "string buffer overflow.\n");
                return 0;
            }
            name_list[count++] = stored;
        } else if (strcmp(keyword, "output") == 0) {
            const char* stored = store_in_pool(name);
            if (stored == nullptr) {
                fprintf(stderr, "string buffer overflow.\n");
                return 0;
            }
            name_list[1] = stored;
        }
    }
    return count;
}
