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

void put_string(JsonWriter& json, const uint8_t* bytes, size_t count)
{
    static const char hex[] = "0123456789abcdef";
    put(json, '"');
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (byte == '"' || byte == '\\') {
            char* at = room(json, 2);
            at[0] = '\\';
            at[1] = static_cast<char>(byte);
        } else if (byte >= 0x20 && byte <= 0x7e) {
            put(json, static_cast<char>(byte));
        } else {
            char* at = room(json, 6);
            memcpy(at, "\\u00", 4);
            at[4] = hex[byte >> 4];
            at[5] = hex[byte & 15];
        }
    }
    put(json, '"');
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
    put_string(json, reinterpret_cast<const uint8_t*>(key), strlen(key));
    put(json, ": ");
    json.after_key = true;
}

void json_bytes(JsonWriter& json, const uint8_t* bytes, size_t count)
{
    begin_item(json);
    put_string(json, bytes, count);
}

void json_text(JsonWriter& json, const std::string& text)
{
    json_bytes(json, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void json_number(JsonWriter& json, long long value)
{
    begin_item(json);
    char digits[24];
    const int length = snprintf(digits, sizeof digits, "%lld", value);
    memcpy(room(json, static_cast<size_t>(length)), digits, static_cast<size_t>(length));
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
