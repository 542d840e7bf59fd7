// orvex --diff over any two files: OLD is the first piece (split_pieces),
// NEW the rest. Each side is read as the mode reads it; then
//   - a side is intact exactly when --check finds it intact, and the
//     status is 2 exactly when a side is not;
//   - two intact sides give status 0 exactly when their bytes are equal,
//     and a side compared with itself gives 0 and prints nothing;
//   - NEW against OLD gives as many facts as OLD against NEW;
//   - the JSON document is valid JSON (checked here by a strict reader of
//     the grammar), its strings hold only bytes 0x20-0x7E, and it has one
//     element of "differences" per line of the text form.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "library_diff.h"
#include "library_diff_facts.h"
#include "library_modes.h"
#include "platform.h"

namespace {

FILE* file_of(const uint8_t* bytes, size_t size)
{
    FILE* stream = open_temporary_file();
    FUZZ_CHECK(stream != nullptr);
    FUZZ_CHECK(size == 0 || fwrite(bytes, 1, size, stream) == size);
    FUZZ_CHECK(fflush(stream) == 0);
    rewind(stream);
    return stream;
}

std::string all_of(FILE* stream)
{
    std::string text;
    FUZZ_CHECK(fflush(stream) == 0);
    rewind(stream);
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, stream)) > 0)
        text.append(chunk, got);
    return text;
}

// A strict reader of JSON's grammar; `at` moves past what it read.
struct JsonReader {
    const std::string& text;
    size_t at;
    int depth;

    void space()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n'))
            ++at;
    }
    bool take(char c)
    {
        space();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    bool string()
    {
        if (!take('"'))
            return false;
        while (at < text.size() && text[at] != '"') {
            const unsigned char c = static_cast<unsigned char>(text[at++]);
            if (c < 0x20 || c > 0x7E)
                return false;
            if (c != '\\')
                continue;
            if (at >= text.size())
                return false;
            const char e = text[at++];
            if (e == 'u') {
                for (int i = 0; i < 4; ++i, ++at)
                    if (at >= text.size() || !isxdigit(static_cast<unsigned char>(text[at])))
                        return false;
            } else if (!strchr("\"\\/bfnrt", e)) {
                return false;
            }
        }
        return take('"');
    }
    bool number()
    {
        space();
        const size_t start = at;
        if (at < text.size() && text[at] == '-')
            ++at;
        if (at < text.size() && text[at] == '0')
            ++at;
        else
            while (at < text.size() && isdigit(static_cast<unsigned char>(text[at])))
                ++at;
        return at > start && isdigit(static_cast<unsigned char>(text[at - 1]));
    }
    bool word(const char* w)
    {
        space();
        if (text.compare(at, strlen(w), w) != 0)
            return false;
        at += strlen(w);
        return true;
    }
    bool value()
    {
        if (++depth > 64)
            return false;
        space();
        bool ok = false;
        if (at >= text.size())
            ok = false;
        else if (text[at] == '{')
            ok = members('}', true);
        else if (text[at] == '[')
            ok = members(']', false);
        else if (text[at] == '"')
            ok = string();
        else if (text[at] == 't' || text[at] == 'f' || text[at] == 'n')
            ok = word("true") || word("false") || word("null");
        else
            ok = number();
        --depth;
        return ok;
    }
    // An object's members or an array's elements, after the bracket.
    bool members(char close, bool keyed)
    {
        ++at;
        if (take(close))
            return true;
        do {
            if (keyed && (!string() || !take(':')))
                return false;
            if (!value())
                return false;
        } while (take(','));
        return take(close);
    }
};

void check_json(const std::string& json, size_t text_lines)
{
    JsonReader reader{json, 0, 0};
    FUZZ_CHECK(reader.value());
    FUZZ_CHECK(json.size() == reader.at + 1 && json.back() == '\n');
    // Each element of "differences" begins a line of its own.
    size_t elements = 0;
    for (size_t at = json.find("\n    {"); at != std::string::npos; at = json.find("\n    {", at + 1))
        ++elements;
    FUZZ_CHECK(elements == text_lines);
}

int diff_to(const DiffSide& a, const DiffSide& b, DiffForm form, std::string& printed)
{
    FILE* out = open_temporary_file();
    FUZZ_CHECK(out != nullptr);
    const int status = print_library_diff(a, b, form, out);
    printed = all_of(out);
    fclose(out);
    return status;
}

void read_side(const InputPiece& piece, const char* name, DiffSide& side)
{
    FILE* stream = file_of(piece.bytes, piece.size);
    FILE* err = open_temporary_file();
    FUZZ_CHECK(err != nullptr);
    side.name = name;
    read_diff_side(stream, side, err);
    FILE* check_out = open_temporary_file();
    FUZZ_CHECK(check_out != nullptr);
    FUZZ_CHECK((check_library(stream, name, check_out) == 0) == (side.state == SIDE_INTACT));
    fclose(check_out);
    fclose(err);
    fclose(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<InputPiece> pieces = split_pieces(data, size, 2);
    const InputPiece old_piece = pieces[0];
    const InputPiece new_piece = pieces.size() > 1 ? pieces[1] : pieces[0];
    DiffSide old_side;
    DiffSide new_side;
    read_side(old_piece, "old.lib", old_side);
    read_side(new_piece, "new.lib", new_side);

    std::string text;
    std::string json;
    const int status = diff_to(old_side, new_side, DIFF_TEXT, text);
    FUZZ_CHECK(diff_to(old_side, new_side, DIFF_JSON, json) == status);
    const bool intact = old_side.state == SIDE_INTACT && new_side.state == SIDE_INTACT;
    FUZZ_CHECK((status == 2) == !intact);
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    check_json(json, lines);
    if (!intact) {
        FUZZ_CHECK(text.empty());
        return 0;
    }
    const bool same_bytes = old_piece.size == new_piece.size &&
                            (old_piece.size == 0 || memcmp(old_piece.bytes, new_piece.bytes, old_piece.size) == 0);
    FUZZ_CHECK((status == 0) == same_bytes);
    FUZZ_CHECK((status == 0) == text.empty());
    FUZZ_CHECK(library_differences(new_side, old_side).size() == library_differences(old_side, new_side).size());
    std::string itself;
    FUZZ_CHECK(diff_to(old_side, old_side, DIFF_TEXT, itself) == 0 && itself.empty());
    return 0;
}
