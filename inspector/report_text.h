// sivrak's report text: formatted straight into one buffer, which goes to
// the output stream in large writes instead of a stdio call per piece.
// Everything in it reaches the stream in the order it was put there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "report_output.h"

constexpr size_t report_text_buffer_size = 64 * 1024;

struct ReportText {
    FILE* out;
    size_t used;
    char bytes[report_text_buffer_size];
};

// An empty text for `out`.
void start_report_text(ReportText& text, FILE* out);

// A place for up to `size` bytes (at most the buffer's size) at the text's
// end: the text so far goes to the stream first when less room is left.
// What was written there counts once given to end_report_piece.
char* report_room(ReportText& text, size_t size);
inline void end_report_piece(ReportText& text, const char* end) { text.used = size_t(end - text.bytes); }

// Appends `count` bytes (at most the buffer's size) of the report's own.
void append_bytes(ReportText& text, const char* bytes, size_t count);
template <size_t N>
void append_text(ReportText& text, const char (&literal)[N])
{
    append_bytes(text, literal, N - 1);
}

// Appends `count` bytes (at most the buffer's size) of a file's content, as
// `shown` says.
void append_content(ReportText& text, const uint8_t* bytes, size_t count, ContentShown shown);

// Appends printf-style text of the report's own; a piece longer than the
// buffer goes to the stream by itself, after the text so far.
#ifdef __GNUC__
__attribute__((format(printf, 2, 3)))
#endif
void append_formatted(ReportText& text, const char* format, ...);

// Hands the text to the stream and empties it; a failed write is left for
// the stream's error state to tell.
void flush_report_text(ReportText& text);
