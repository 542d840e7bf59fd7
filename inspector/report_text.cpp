/*
 * Pieces are placed at the end of one buffer and counted by moving used; when one does not fit,
 * the text before it is flushed first, which keeps the order.
 */
#include "report_text.h"

#include <cstdarg>
#include <cstring>

void start_report_text(ReportText& text, FILE* out)
{
    text.out = out;
    text.used = 0;
}

char* report_room(ReportText& text, size_t size)
{
    if (sizeof text.bytes - text.used < size)
        flush_report_text(text);
    return text.bytes + text.used;
}

void append_bytes(ReportText& text, const char* bytes, size_t count)
{
    char* at = report_room(text, count);
    memcpy(at, bytes, count);
    end_report_piece(text, at + count);
}

void append_content(ReportText& text, const uint8_t* bytes, size_t count, ContentShown shown)
{
    end_report_piece(text, put_content(report_room(text, count), bytes, count, shown));
}

void append_formatted(ReportText& text, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The measuring pass uses up its list, so it gets a copy and the writing pass keeps the
    // original.
    va_list measured;
    va_copy(measured, arguments);
    const int length = vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    // Strictly less leaves a byte for the terminating zero: a length of 65535 still goes through
    // the buffer, 65536 straight to the stream.
    if (length >= 0 && static_cast<size_t>(length) < sizeof text.bytes) {
        char* at = report_room(text, static_cast<size_t>(length) + 1);
        vsnprintf(at, static_cast<size_t>(length) + 1, format, arguments);
        end_report_piece(text, at + length);
    } else if (length >= 0) {
        flush_report_text(text);
        vfprintf(text.out, format, arguments);
    }
    va_end(arguments);
}

void flush_report_text(ReportText& text)
{
    fwrite(text.bytes, 1, text.used, text.out);
    text.used = 0;
}
