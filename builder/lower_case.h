// The builder's one lower-case fold, for the -sub= prefix and the keywords
// of a subcommand file: A to Z become a to z, every other byte stays, with
// no regard to the locale.
#pragma once

#include <cstddef>

// From the first character on, up to the terminating zero byte or after
// `limit` characters, whichever comes first.
inline void fold_to_lower(char* text, size_t limit)
{
    for (size_t i = 0; i < limit && text[i] != '\0'; ++i)
        if (text[i] >= 'A' && text[i] <= 'Z')
            text[i] = static_cast<char>(text[i] - 'A' + 'a');
}
