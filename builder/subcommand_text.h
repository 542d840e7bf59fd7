// The text of a subcommand file as UTF-8 bytes, one at a time: a file that
// starts with a UTF-16 byte order mark (little- or big-endian, as
// PowerShell writes its text files) is converted as it is read. Any other
// file is given byte for byte; a UTF-8 byte order mark is left to the
// lines, whose white space it is before a line's first word.
// A few bytes of state, whatever the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum TextEncoding : int32_t {
    TEXT_BYTES = 0,     // as it stands
    TEXT_UTF16_LE = 1,
    TEXT_UTF16_BE = 2,
};

struct TextReader {
    FILE* file;
    TextEncoding encoding;
    uint8_t pending[4];     // bytes read ahead or decoded, not yet given
    int32_t pending_count;
    int32_t pending_next;
    int32_t held_unit;      // a UTF-16 unit read after an unpaired high surrogate; -1: none
};

// Reads the byte order mark, if there is one, from the file's start.
void start_text(TextReader& reader, FILE* file);

// The next byte of the text, or EOF at its end or after a failed read.
int next_text_byte(TextReader& reader);

// The next bytes of the text, as next_text_byte gives them, up to `size`
// of them into `buffer`: a plain file in one read. Fewer than `size` (0 at
// the end) only at the end or after a failed read.
size_t read_text(TextReader& reader, uint8_t* buffer, size_t size);
