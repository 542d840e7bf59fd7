/*
 * Ends a report's run by flushing its output, and copies file content for a stream, masking
 * unprintable bytes only where a terminal shows it.
 */
#include "report_output.h"

#include <cstring>

#include "platform.h"
#include "record_layout.h"

int finish_output(FILE* out, int status)
{
    // Started without it, the report went nowhere.
    if (!has_open_file(out) || fflush(out) != 0 || ferror(out)) {
        fputs("can't write standard output.\n", stderr);
        return 1;
    }
    return status;
}

ContentShown content_shown_on(FILE* stream)
{
    return is_terminal(stream) ? CONTENT_PRINTABLE : CONTENT_AS_IS;
}

char* put_content(char* at, const uint8_t* bytes, size_t count, ContentShown shown)
{
    if (shown == CONTENT_AS_IS) {
        memcpy(at, bytes, count);
        return at + count;
    }
    // One byte goes out for each byte in, so room for `count` bytes is enough in both modes.
    for (size_t i = 0; i < count; ++i)
        *at++ = shown_char(bytes[i]);
    return at;
}

std::string content_for(FILE* stream, const char* text)
{
    return content_shown_on(stream) == CONTENT_PRINTABLE ? shown_name(text) : std::string(text);
}

std::string shown_name(const std::string& name)
{
    std::string shown = name;
    // The cast keeps a byte of 0x80 or more from counting as negative where char is signed.
    for (char& c : shown)
        c = shown_char(static_cast<uint8_t>(c));
    return shown;
}
