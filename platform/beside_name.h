// How the name of a new file beside another is formed, and whether a name
// fits its folder: the rule of both systems, which differ only in how they
// count a name's length and in the longest name a folder holds.
#pragma once

#include <cstddef>
#include <string>

// How a system counts the length of a name.
enum NameUnits {
    NAME_BYTES,        // POSIX systems: bytes
    NAME_UTF16_UNITS,  // Windows: UTF-16 units (two for a character past U+FFFF)
};

// Random characters that the new file's name ends in.
constexpr size_t beside_random_characters = 6;

// Where the last part of `path` begins: after its last folder separator.
size_t last_part_at(const std::string& path);

// The length of `name` in `units`. On Windows a name that is no UTF-8 is
// read in the ANSI code page: each of its bytes counts as one unit there.
size_t name_length(const std::string& name, NameUnits units);

// "<target>.orvex-", to be followed by the random characters, with the
// target's last part cut where the whole last part would be longer than
// `longest_name` (0: no limit). The cut is never inside a character: it
// falls before a byte that begins one. Empty when `target` names no file
// (it is empty or ends in a folder separator).
std::string beside_stem(const std::string& target, size_t longest_name, NameUnits units);

// False when the last part of `path` is longer than `longest_name` (0: no
// limit).
bool last_part_fits(const std::string& path, size_t longest_name, NameUnits units);
