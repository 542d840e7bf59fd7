/*
 * Turns a file's bytes into UTF-8 while it is read. start_text has to run first: it settles the
 * encoding from the first two bytes and puts back those that are text. next_text_byte and
 * read_text then drain `pending` before they touch the file; for UTF-16, next_character joins
 * units and put_utf8 refills `pending` with one character at a time. All state is in the
 * TextReader, so calls of both readers can be mixed.
 */
#include "subcommand_text.h"

namespace {

constexpr int32_t replacement_character = 0xFFFD;  // for a unit that stands for no character
constexpr int32_t no_unit = -1;

// Bytes come out again in the order they are given back. EOF adds nothing, so a file of the single
// byte FF still gives just that byte.
void give_back(TextReader& reader, int byte)
{
    if (byte != EOF)
        reader.pending[reader.pending_count++] = static_cast<uint8_t>(byte);
}

// The next UTF-16 unit, or no_unit at the end; a lone last byte stands for
// no character.
int32_t next_unit(TextReader& reader)
{
    if (reader.held_unit != no_unit) {
        const int32_t unit = reader.held_unit;
        reader.held_unit = no_unit;
        return unit;
    }
    const int first = getc(reader.file);
    if (first == EOF)
        return no_unit;
    const int second = getc(reader.file);
    if (second == EOF)
        return replacement_character;
    return reader.encoding == TEXT_UTF16_LE ? first | second << 8 : first << 8 | second;
}

bool is_high_surrogate(int32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The next character of a UTF-16 text, or no_unit at the end.
int32_t next_character(TextReader& reader)
{
    const int32_t unit = next_unit(reader);
    if (unit == no_unit || is_low_surrogate(unit))
        return unit == no_unit ? no_unit : replacement_character;
    if (!is_high_surrogate(unit))
        return unit;
    const int32_t low = next_unit(reader);
    if (!is_low_surrogate(low)) {
        // An unpaired high surrogate costs only itself: D83D 0041 gives FFFD now and "A" next
        // time. At the end of the file this stores no_unit, which means nothing is held.
        reader.held_unit = low;  // read on its own next time
        return replacement_character;
    }
    // D83D DE00: 0x3D << 10 is 0xF400, and with 0x200 and 0x10000 that makes 0x1F600.
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

// Overwrites `pending` from its start, so it may run only when every byte there has been given.
// 0x20AC takes three bytes: E2 82 AC.
void put_utf8(TextReader& reader, int32_t character)
{
    uint8_t* out = reader.pending;
    if (character < 0x80) {
        out[0] = static_cast<uint8_t>(character);
        reader.pending_count = 1;
    } else if (character < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | character >> 6);
        out[1] = static_cast<uint8_t>(0x80 | (character & 0x3F));
        reader.pending_count = 2;
    } else if (character < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | character >> 12);
        out[1] = static_cast<uint8_t>(0x80 | (character >> 6 & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (character & 0x3F));
        reader.pending_count = 3;
    } else {
        out[0] = static_cast<uint8_t>(0xF0 | character >> 18);
        out[1] = static_cast<uint8_t>(0x80 | (character >> 12 & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (character >> 6 & 0x3F));
        out[3] = static_cast<uint8_t>(0x80 | (character & 0x3F));
        reader.pending_count = 4;
    }
    reader.pending_next = 0;
}

}  // namespace

void start_text(TextReader& reader, FILE* file)
{
    reader = TextReader{file, TEXT_BYTES, {}, 0, 0, no_unit};
    // A UTF-8 mark is the lines' business (white space before a line's
    // first word); only a UTF-16 mark changes how the bytes are read.
    const int first = getc(file);
    if (first != 0xFF && first != 0xFE) {
        give_back(reader, first);
        return;
    }
    const int second = getc(file);
    if (first == 0xFF && second == 0xFE) {
        reader.encoding = TEXT_UTF16_LE;
        return;
    }
    if (first == 0xFE && second == 0xFF) {
        reader.encoding = TEXT_UTF16_BE;
        return;
    }
    give_back(reader, first);
    give_back(reader, second);
}

int next_text_byte(TextReader& reader)
{
    if (reader.pending_next < reader.pending_count)
        return reader.pending[reader.pending_next++];
    // Here `pending` is never refilled: it held only what start_text put back.
    if (reader.encoding == TEXT_BYTES)
        return getc(reader.file);
    const int32_t character = next_character(reader);
    if (character == no_unit)
        return EOF;
    put_utf8(reader, character);
    return reader.pending[reader.pending_next++];
}

size_t read_text(TextReader& reader, uint8_t* buffer, size_t size)
{
    size_t count = 0;
    while (count < size && reader.pending_next < reader.pending_count)
        buffer[count++] = reader.pending[reader.pending_next++];
    if (reader.encoding == TEXT_BYTES)
        return count + fread(buffer + count, 1, size - count, reader.file);
    // The room is tested before a byte is taken, so none is lost; a character cut by a full buffer
    // leaves its other bytes in `pending` for the next call.
    for (int c; count < size && (c = next_text_byte(reader)) != EOF;)
        buffer[count++] = static_cast<uint8_t>(c);
    return count;
}
