// The subcommand file reader over arbitrary text, checked against a model
// of its rules written here: the text decoded whole (a UTF-8 byte order
// mark dropped, UTF-16 after its byte order mark turned into UTF-8), then
// physical lines up to a newline, each up to its first zero byte, of any
// length; two words of at most 31 characters and no third, the keyword in
// any case, any other keyword line refused, every name stored in the pool.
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

void append_utf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The whole text as the reader must see it.
std::string decoded(const std::string& bytes)
{
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
    const bool little = bytes.compare(0, 2, "\xFF\xFE") == 0;
    if (!little && bytes.compare(0, 2, "\xFE\xFF") != 0) return bytes;
    std::vector<uint32_t> units;
    for (size_t at = 2; at < bytes.size(); at += 2) {
        if (at + 1 == bytes.size()) {
            units.push_back(0xFFFD);  // a lone last byte
            break;
        }
        const uint32_t a = uint8_t(bytes[at]), b = uint8_t(bytes[at + 1]);
        units.push_back(little ? a | b << 8 : a << 8 | b);
    }
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
        }
    }
    return out;
}

// The words of a line, up to its first zero byte.
std::vector<std::string> words_of(const std::string& line)
{
    const std::string text = line.substr(0, line.find('\0'));
    std::vector<std::string> words;
    size_t at = 0;
    for (;;) {
        // Before a line's first word a whole UTF-8 byte order mark is white
        // space too.
        while (at < text.size() &&
               (is_white(text[at]) || (words.empty() && text.compare(at, 3, "\xEF\xBB\xBF") == 0)))
            at += is_white(text[at]) ? 1 : 3;
        if (at == text.size()) break;
        const size_t start = at;
        while (at < text.size() && !is_white(text[at])) ++at;
        words.push_back(text.substr(start, at - start));
    }
    return words;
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
    const std::string whole = decoded(std::string(text, size));
    size_t at = 0;
    while (at < whole.size()) {
        size_t end = whole.find('\n', at);
        if (end == std::string::npos) end = whole.size();
        const std::vector<std::string> fields = words_of(whole.substr(at, end - at));
        at = end + 1;
        if (fields.empty()) continue;
        std::string keyword = fields[0];
        for (char& c : keyword)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        const bool input = keyword == "input", output = keyword == "output";
        if (!input && !output) continue;
        if (fields.size() != 2 || fields[1].size() > 31) {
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
