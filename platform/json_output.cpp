#include "json_output.h"

#include <cstring>

namespace {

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
        fputc(',', json.out);
    if (json.is_array[level]) {
        fputc('\n', json.out);
        for (int i = 0; i < json.depth; ++i)
            fputs("  ", json.out);
    } else if (!first) {
        fputc(' ', json.out);
    }
}

void open(JsonWriter& json, char bracket, bool array)
{
    begin_item(json);
    fputc(bracket, json.out);
    if (json.depth < json_max_depth) {
        json.has_items[json.depth] = false;
        json.is_array[json.depth] = array;
    }
    ++json.depth;
}

void close(JsonWriter& json, char bracket)
{
    --json.depth;
    if (json.depth < json_max_depth && json.is_array[json.depth] && json.has_items[json.depth]) {
        fputc('\n', json.out);
        for (int i = 0; i < json.depth; ++i)
            fputs("  ", json.out);
    }
    fputc(bracket, json.out);
}

void put_string(FILE* out, const uint8_t* bytes, size_t count)
{
    static const char hex[] = "0123456789abcdef";
    char buffer[512];
    size_t used = 0;
    buffer[used++] = '"';
    for (size_t i = 0; i < count; ++i) {
        if (used > sizeof buffer - 8) {
            fwrite(buffer, 1, used, out);
            used = 0;
        }
        const uint8_t byte = bytes[i];
        if (byte == '"' || byte == '\\') {
            buffer[used++] = '\\';
            buffer[used++] = static_cast<char>(byte);
        } else if (byte >= 0x20 && byte <= 0x7e) {
            buffer[used++] = static_cast<char>(byte);
        } else {
            memcpy(buffer + used, "\\u00", 4);
            used += 4;
            buffer[used++] = hex[byte >> 4];
            buffer[used++] = hex[byte & 15];
        }
    }
    buffer[used++] = '"';
    fwrite(buffer, 1, used, out);
}

}  // namespace

JsonWriter json_writer(FILE* out)
{
    JsonWriter json{};
    json.out = out;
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
    put_string(json.out, reinterpret_cast<const uint8_t*>(key), strlen(key));
    fputs(": ", json.out);
    json.after_key = true;
}

void json_bytes(JsonWriter& json, const uint8_t* bytes, size_t count)
{
    begin_item(json);
    put_string(json.out, bytes, count);
}

void json_text(JsonWriter& json, const std::string& text)
{
    json_bytes(json, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void json_number(JsonWriter& json, long long value)
{
    begin_item(json);
    fprintf(json.out, "%lld", value);
}

void json_bool(JsonWriter& json, bool value)
{
    begin_item(json);
    fputs(value ? "true" : "false", json.out);
}

void json_null(JsonWriter& json)
{
    begin_item(json);
    fputs("null", json.out);
}

void json_finish(JsonWriter& json)
{
    fputc('\n', json.out);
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
