// The subcommand file reader over arbitrary text, checked against a model
// of its rules written here: pieces of at most 255 characters up to a
// newline, two fields of at most 31 characters and no third, the keyword
// in any case, a keyword piece of other than two fields refused, every
// name stored in the pool.
//
// Input: byte 0 fills that many times 128 bytes of the pool beforehand, so
// that the pool's limit is in reach; the rest is the file's text.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "builder_tables.h"
#include "fuzz_support.h"
#include "subcommand_file.h"

namespace {

bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Fields of a piece as "%31s%31s%1s" takes them, up to its first zero byte.
std::vector<std::string> fields_of(const std::string& piece)
{
    const std::string text = piece.substr(0, piece.find('\0'));
    std::vector<std::string> fields;
    const size_t widths[] = {31, 31, 1};
    size_t at = 0;
    for (size_t width : widths) {
        while (at < text.size() && is_white(text[at])) ++at;
        if (at == text.size()) break;
        std::string field;
        while (at < text.size() && !is_white(text[at]) && field.size() < width) field += text[at++];
        fields.push_back(field);
    }
    return fields;
}

struct Model {
    int32_t count = 2;
    std::string output;
    bool has_output = false;
    std::vector<std::string> inputs;
};

Model model_of(const char* text, size_t size, int32_t pool_free)
{
    Model model;
    size_t at = 0;
    while (at < size) {
        size_t end = at;
        while (end < size && end - at < 255 && text[end] != '\n') ++end;
        if (end < size && end - at < 255) ++end;  // the newline belongs to the piece
        const std::vector<std::string> fields = fields_of(std::string(text + at, end - at));
        at = end;
        if (fields.empty()) continue;
        std::string keyword = fields[0];
        for (char& c : keyword)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        const bool input = keyword == "input", output = keyword == "output";
        if (!input && !output) continue;
        if (fields.size() != 2) {
            model.count = SUBCOMMAND_REFUSED;
            return model;
        }
        if (input && model.inputs.size() == 256) {
            if (model.count <= 258) ++model.count;
            continue;
        }
        const int32_t needed = int32_t(fields[1].size()) + 1;
        if (needed > pool_free) {
            model.count = 0;
            return model;
        }
        pool_free -= needed;
        if (input) {
            model.inputs.push_back(fields[1]);
            ++model.count;
        } else {
            model.output = fields[1];
            model.has_output = true;
        }
    }
    return model;
}

void check_name(const char* name, int32_t pool_before)
{
    FUZZ_CHECK(name >= string_pool + pool_before && name < string_pool + pool_fill);
    const char* end = static_cast<const char*>(memchr(name, 0, string_pool + pool_fill - name));
    FUZZ_CHECK(end != nullptr);
    FUZZ_CHECK(end - name >= 1 && end - name <= 31);
    for (const char* c = name; c < end; ++c) FUZZ_CHECK(!is_white(*c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    reset_builder_tables();
    const int32_t filler = int32_t(data[0]) * 128;
    if (filler > 0) {
        memset(string_pool, 'f', filler - 1);
        pool_fill = filler;
    }
    const char* text = reinterpret_cast<const char*>(data + 1);
    const Model model = model_of(text, size - 1, string_pool_size - filler);

    const char* name_list[name_list_size];
    for (const char*& entry : name_list) entry = "unset";
    FILE* in = open_bytes(data + 1, size - 1);
    FUZZ_CHECK(in != nullptr);
    const int32_t count = read_subcommand_lines(in, "fuzz.txt", name_list);
    fclose(in);

    FUZZ_CHECK(pool_fill >= filler && pool_fill <= string_pool_size);
    FUZZ_CHECK(count == model.count);
    FUZZ_CHECK(strcmp(name_list[0], "unset") == 0);
    if (count == 0 || count == SUBCOMMAND_REFUSED) return 0;
    FUZZ_CHECK(count >= 2);
    FUZZ_CHECK((name_list[1] != nullptr) == model.has_output);
    if (name_list[1] != nullptr) {
        check_name(name_list[1], filler);
        FUZZ_CHECK(name_list[1] == model.output);
    }
    const size_t stored = std::min<size_t>(size_t(count) - 2, 256);
    FUZZ_CHECK(stored == model.inputs.size());
    for (size_t i = 0; i < stored; ++i) {
        check_name(name_list[2 + i], filler);
        FUZZ_CHECK(name_list[2 + i] == model.inputs[i]);
    }
    for (size_t i = 2 + stored; i < size_t(name_list_size); ++i) FUZZ_CHECK(strcmp(name_list[i], "unset") == 0);
    return 0;
}
