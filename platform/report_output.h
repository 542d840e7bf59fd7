// What every run that writes a report or a message shares: the end of a
// run that writes to standard output, and how bytes copied from a file's
// content (names, stamps, strings) reach a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Flushes `out`; on a failed or earlier failed write says "can't write
// standard output." on standard error and returns 1, else `status`.
int finish_output(FILE* out, int status);

// To a file or a pipe a file's content goes byte for byte. A terminal would
// obey some of those bytes (ESC sequences retitle or clear it, CR and
// backspace overwrite what stands), so there each byte outside 0x20 to 0x7E
// shows as '.'. Only content is filtered: a report's own tabs and newlines
// are not content.
enum ContentShown {
    CONTENT_AS_IS,      // a file, a pipe, a device
    CONTENT_PRINTABLE,  // a terminal
};

// How content is shown on `stream`. It asks the system: a report asks once.
ContentShown content_shown_on(FILE* stream);

// Writes `count` bytes of content as `shown` says at `at`, which has room
// for them; returns the end of what it wrote.
char* put_content(char* at, const uint8_t* bytes, size_t count, ContentShown shown);

// A text from a file's content, for one message on `stream`.
std::string content_for(FILE* stream, const char* text);

// A name as the reports show it: every unprintable byte as '.'.
std::string shown_name(const std::string& name);
