// One JSON document on a stream, written as it goes, for the --json forms
// of both tools. Names and texts from a file are bytes: a byte from 0x20 to
// 0x7E stands as itself (with \" and \\ escaped), every other byte as the
// code point of the same value (\u00XX), so a reader gets the bytes back by
// encoding the string as Latin-1.
//
// Layout: each element of an array starts a line of its own; an object's
// members stay on its line. The text is gathered in the writer and goes to
// the stream in large pieces; json_finish writes the rest. Writes are not
// checked here: the stream's error flag carries a failure to the run's end
// (finish_output).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int json_format_version = 1;

// Deeper than any document of these tools; past it the layout is flat.
constexpr int json_max_depth = 32;

struct JsonWriter {
    FILE* out;
    int depth;
    // Per open object or array: whether a member or element came yet, and
    // whether it is an array.
    bool has_items[json_max_depth];
    bool is_array[json_max_depth];
    bool after_key;
    size_t used;
    char text[16 * 1024];
};

JsonWriter json_writer(FILE* out);
// The document's object, opened with the members that every document of
// the tools begins with: "format", "tool" and "mode".
void json_begin_document(JsonWriter& json, const char* tool, const char* mode);
void json_begin_object(JsonWriter& json);
void json_end_object(JsonWriter& json);
void json_begin_array(JsonWriter& json);
void json_end_array(JsonWriter& json);
void json_key(JsonWriter& json, const char* key);
void json_bytes(JsonWriter& json, const uint8_t* bytes, size_t count);
void json_text(JsonWriter& json, const std::string& text);
void json_number(JsonWriter& json, long long value);
void json_bool(JsonWriter& json, bool value);
void json_null(JsonWriter& json);
// Ends the document with a newline and writes what is gathered.
void json_finish(JsonWriter& json);

// A member: key and value.
void json_member_number(JsonWriter& json, const char* key, long long value);
void json_member_text(JsonWriter& json, const char* key, const std::string& text);
void json_member_text(JsonWriter& json, const char* key, const char* text);
void json_member_bool(JsonWriter& json, const char* key, bool value);
