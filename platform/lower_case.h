// The one lower-case fold of the tools, for the -sub= prefix, the keywords
// of a subcommand file, the comparison of module and file names and the
// device names of Windows: A to Z become a to z, every other byte stays,
// with no regard to the locale.
#pragma once

#include <cstddef>
#include <string_view>

inline char lower_case_of(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// From the first character on, up to the terminating zero byte or after
// `limit` characters, whichever comes first.
inline void fold_to_lower(char* text, size_t limit)
{
    for (size_t i = 0; i < limit && text[i] != '\0'; ++i)
        text[i] = lower_case_of(text[i]);
}

// Names equal but for the case of their letters: one file on Windows and
// macOS, and a module name that a user may well have meant.
inline bool same_but_for_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_case_of(a[i]) != lower_case_of(b[i]))
            return false;
    return true;
}
