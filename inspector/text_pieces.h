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

// "00" to "99", two characters each.
struct DigitPairs {
    char text[200];
};
constexpr DigitPairs make_digit_pairs()
{
    DigitPairs pairs{};
    for (int n = 0; n < 100; ++n) {
        pairs.text[2 * n] = static_cast<char>('0' + n / 10);
        pairs.text[2 * n + 1] = static_cast<char>('0' + n % 10);
    }
    return pairs;
}
inline constexpr DigitPairs digit_pairs = make_digit_pairs();

// How many digits "%lld" writes for a number that is not negative.
inline int decimal_digit_count(long long value)
{
    int count = 1;
    for (long long rest = value; rest >= 10; rest /= 10)
        ++count;
    return count;
}

// A number that is not negative, as "%lld" writes it: its digits counted
// first, then written in place from the last, two per division.
inline char* put_decimal(char* at, long long value)
{
    char* const end = at + decimal_digit_count(value);
    char* first = end;
    while (value >= 100) {
        first -= 2;
        memcpy(first, digit_pairs.text + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10)
        memcpy(first - 2, digit_pairs.text + 2 * value, 2);
    else
        first[-1] = static_cast<char>('0' + value);
    return end;
}
