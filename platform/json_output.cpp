#include "json_output.h"

#include <cstring>

namespace {

void flush_text(JsonWriter& json)
{
    fwrite(json.text, 1, json.used, json.out);
    json.used = 0;
}

// Room for `count` more bytes in the gathered text.
char* room(JsonWriter& json, size_t count)
{
    if (json.used + count > sizeof json.text)
        flush_text(json);
    char* at = json.text + json.used;
    json.used += count;
    return at;
}

void put(JsonWriter& json, char c) { *room(json, 1) = c; }

void put(JsonWriter& json, const char* text)
{
    const size_t length = strlen(text);
    memcpy(room(json, length), text, length);
}

void indent(JsonWriter& json)
{
    put(json, '\n');
    for (int i = 0; i < json.depth; ++i)
        put(json, "  ");
}

// Before a value or a key: the comma after the item before, and the line
// that starts an array's element.
void begin_item(JsonWriter& json)
{
    if (json.after_key) {
        json.after_key = false;
        return;
    }
    if (json.depth == 0)
        return;
    const int level = json.depth - 1 < json_max_depth ? json.depth - 1 : json_max_depth - 1;
    const bool first = !json.has_items[level];
    json.has_items[level] = true;
    if (!first)
        put(json, ',');
    if (json.is_array[level])
        indent(json);
    else if (!first)
        put(json, ' ');
}

void open(JsonWriter& json, char bracket, bool array)
{
    begin_item(json);
    put(json, bracket);
    if (json.depth < json_max_depth) {
        json.has_items[json.depth] = false;
        json.is_array[json.depth] = array;
    }
    ++json.depth;
}

void close(JsonWriter& json, char bracket)
{
    --json.depth;
    if (json.depth < json_max_depth && json.is_array[json.depth] && json.has_items[json.depth])
        indent(json);
    put(json, bracket);
}

// The bytes that stand for themselves in a string: 0x20 to 0x7E but the
// quote and the backslash.
struct PlainBytes {
    bool plain[256];
};
constexpr PlainBytes make_plain_bytes()
{
    PlainBytes table{};
    for (int b = 0x20; b <= 0x7e; ++b)
        table.plain[b] = b != '"' && b != '\\';
    return table;
}
constexpr PlainBytes plain_bytes = make_plain_bytes();

// The longest form of one byte: \u00XX.
constexpr size_t escaped_max = 6;
// The most bytes of a string that are escaped in one piece of the text,
// with room for its quotes and a key's ": ".
constexpr size_t string_piece = (sizeof(JsonWriter::text) - 4) / escaped_max;

// `count` bytes escaped at `at`, which has room for escaped_max each;
// returns the end.
char* put_escaped(char* at, const uint8_t* bytes, size_t count)
{
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (plain_bytes.plain[byte]) {
            *at++ = static_cast<char>(byte);
        } else if (byte == '"' || byte == '\\') {
            *at++ = '\\';
            *at++ = static_cast<char>(byte);
        } else {
            memcpy(at, "\\u00", 4);
            at[4] = hex[byte >> 4];
            at[5] = hex[byte & 15];
            at += escaped_max;
        }
    }
    return at;
}

// A string and `after` (a key's ": ", or nothing). Room is taken for a
// whole piece at once and what its escapes did not fill is given back: one
// test per piece, not one per byte; a short string (a name, a key) is one
// piece with its quotes.
template <size_t N>
void put_string(JsonWriter& json, const uint8_t* bytes, size_t count, const char (&after)[N])
{
    constexpr size_t after_size = N - 1;
    if (count < string_piece) {
        const size_t most = count * escaped_max + 2 + after_size;
        char* at = room(json, most);
        char* end = at;
        *end++ = '"';
        end = put_escaped(end, bytes, count);
        *end++ = '"';
        memcpy(end, after, after_size);
        json.used -= most - size_t(end + after_size - at);
        return;
    }
    put(json, '"');
    for (size_t i = 0; i < count; i += string_piece) {
        const size_t piece = count - i < string_piece ? count - i : string_piece;
        char* at = room(json, piece * escaped_max);
        const char* end = put_escaped(at, bytes + i, piece);
        json.used -= piece * escaped_max - size_t(end - at);
    }
    put(json, '"');
    memcpy(room(json, after_size), after, after_size);
}

}  // namespace

JsonWriter json_writer(FILE* out)
{
    JsonWriter json;
    json.out = out;
    json.depth = 0;
    json.after_key = false;
    json.used = 0;
    return json;
}

void json_begin_document(JsonWriter& json, const char* tool, const char* mode)
{
    json_begin_object(json);
    json_member_number(json, "format", json_format_version);
    json_member_text(json, "tool", tool);
    json_member_text(json, "mode", mode);
}

void json_begin_object(JsonWriter& json)
{
    open(json, '{', false);
}

void json_end_object(JsonWriter& json)
{
    close(json, '}');
}

void json_begin_array(JsonWriter& json)
{
    open(json, '[', true);
}

void json_end_array(JsonWriter& json)
{
    close(json, ']');
}

void json_key(JsonWriter& json, const char* key)
{
    begin_item(json);
    put_string(json, reinterpret_cast<const uint8_t*>(key), strlen(key), ": ");
    json.after_key = true;
}

void json_bytes(JsonWriter& json, const uint8_t* bytes, size_t count)
{
    begin_item(json);
    put_string(json, bytes, count, "");
}

void json_text(JsonWriter& json, const std::string& text)
{
    json_bytes(json, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void json_number(JsonWriter& json, long long value)
{
    begin_item(json);
    // "%lld" by hand: snprintf costs more than the rest of a member. The
    // magnitude in unsigned arithmetic, so that the most negative value
    // has one too.
    char digits[24];
    char* first = digits + sizeof digits;
    unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--first = '-';
    const size_t length = static_cast<size_t>(digits + sizeof digits - first);
    memcpy(room(json, length), first, length);
}

void json_bool(JsonWriter& json, bool value)
{
    begin_item(json);
    put(json, value ? "true" : "false");
}

void json_null(JsonWriter& json)
{
    begin_item(json);
    put(json, "null");
}

void json_finish(JsonWriter& json)
{
    put(json, '\n');
    flush_text(json);
}

void json_member_number(JsonWriter& json, const char* key, long long value)
{
    json_key(json, key);
    json_number(json, value);
}

void json_member_text(JsonWriter& json, const char* key, const std::string& text)
{
    json_key(json, key);
    json_text(json, text);
}

void json_member_text(JsonWriter& json, const char* key, const char* text)
{
    json_key(json, key);
    json_bytes(json, reinterpret_cast<const uint8_t*>(text), strlen(text));
}

void json_member_bool(JsonWriter& json, const char* key, bool value)
{
    json_key(json, key);
    json_bool(json, value);
}
