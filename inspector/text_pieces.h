// Small pieces of the report's text, formatted by hand at a place with room
// for them: a printf per piece would cost more than the dump around them.
// Each returns the end of what it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int decimal_max_digits = 19;  // a long long that is not negative

// The text of a string literal, without its terminating zero byte.
template <size_t N>
char* put_text(char* at, const char (&text)[N])
{
    memcpy(at, text, N - 1);
    return at + N - 1;
}

// A number that is not negative, as "%lld" writes it.
inline char* put_decimal(char* at, long long value)
{
    char reversed[decimal_max_digits];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        *at++ = reversed[--count];
    return at;
}
