/*
 * Measures file names in bytes or UTF-16 units and shortens a target's last part until the suffix
 * fits behind it. reading_of settles once how a name is read; the name is then walked byte by
 * byte, units_of_byte giving each byte's share of the length and may_cut_before the places where
 * it may end. Measuring and cutting use the same reading, so their counts agree.
 */
#include "beside_name.h"

#include "platform.h"

namespace {

constexpr char beside_suffix[] = ".orvex-";
// 7 characters of text and 6 random ones: 13 units are set aside.
constexpr size_t beside_suffix_length = sizeof beside_suffix - 1 + beside_random_characters;

bool is_continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Well-formed UTF-8, as Windows reads it: no overlong form, no surrogate,
// nothing past U+10FFFF.
bool is_utf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After E0 a second byte below A0 would be overlong; after ED one above 9F would be a
            // surrogate.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else if (lead >= 0x80) {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if (k == 1 ? next < low || next > high : !is_continuation(text[i + k]))
                return false;
        }
        i += length;
    }
    return true;
}

// How a name is read: byte by byte, or by characters of UTF-8.
struct NameReading {
    NameUnits units;
    bool by_bytes;  // every byte a character of one unit (the ANSI code page)
};

NameReading reading_of(const std::string& name, NameUnits units)
{
    // One malformed byte switches the whole name to bytes. Under NAME_BYTES by_bytes stays false,
    // so cuts still avoid continuation bytes.
    return {units, units == NAME_UTF16_UNITS && !is_utf8(name)};
}

size_t units_of_byte(const std::string& name, size_t at, const NameReading& reading)
{
    if (reading.units == NAME_BYTES || reading.by_bytes)
        return 1;
    if (is_continuation(name[at]))
        return 0;
    // The lead byte carries the whole character's count: four bytes give 2 + 0 + 0 + 0.
    return static_cast<unsigned char>(name[at]) >= 0xF0 ? 2 : 1;
}

// A byte that only continues a character (10xxxxxx) begins none, even
// where it follows no other: a cut falls before it never.
bool may_cut_before(const std::string& name, size_t at, const NameReading& reading)
{
    return at == name.size() || reading.by_bytes || !is_continuation(name[at]);
}

}  // namespace

size_t last_part_at(const std::string& path)
{
    const size_t separator = path.find_last_of(folder_separators);
    return separator == std::string::npos ? 0 : separator + 1;
}

size_t name_length(const std::string& name, NameUnits units)
{
    const NameReading reading = reading_of(name, units);
    size_t length = 0;
    for (size_t at = 0; at < name.size(); ++at)
        length += units_of_byte(name, at, reading);
    return length;
}

std::string beside_stem(const std::string& target, size_t longest_name, NameUnits units)
{
    const size_t leaf_at = last_part_at(target);
    if (leaf_at == target.size())
        return std::string();
    const std::string leaf = target.substr(leaf_at);
    size_t keep = leaf.size();
    if (longest_name > 0 && name_length(leaf, units) + beside_suffix_length > longest_name) {
        // A limit of 255 leaves 242 units; 13 or less leaves 0, and nothing of the leaf is kept.
        const size_t room = longest_name > beside_suffix_length ? longest_name - beside_suffix_length : 0;
        const NameReading reading = reading_of(leaf, units);
        size_t used = 0;
        keep = 0;
        // used counts the units before at, so keep ends on the last cut that fits. With room for
        // 7, abcdefé.lib becomes abcdef in bytes, where é would end at 8, but abcdefé in UTF-16
        // units.
        for (size_t at = 0; at <= leaf.size() && used <= room; ++at) {
            if (may_cut_before(leaf, at, reading))
                keep = at;
            if (at < leaf.size())
                used += units_of_byte(leaf, at, reading);
        }
    }
    return target.substr(0, leaf_at + keep) + beside_suffix;
}

bool last_part_fits(const std::string& path, size_t longest_name, NameUnits units)
{
    return longest_name == 0 || name_length(path.substr(last_part_at(path)), units) <= longest_name;
}
