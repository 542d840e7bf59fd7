#include "content_hash.h"

#include <cstring>

namespace {

constexpr uint64_t multiplier = 0x9E3779B97F4A7C15ull;

// One word into the state; the multiply and shifts spread every bit of it.
uint64_t mix(uint64_t state, uint64_t word)
{
    state ^= word;
    state *= multiplier;
    state ^= state >> 29;
    return state;
}

uint64_t word_at(const uint8_t* bytes)
{
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i)
        word = (word << 8) | bytes[i];
    return word;
}

}  // namespace

void start_content_hash(ContentHash& hash)
{
    hash.state = 0x243F6A8885A308D3ull;
    hash.length = 0;
    memset(hash.tail, 0, sizeof hash.tail);
}

void add_to_content_hash(ContentHash& hash, const uint8_t* bytes, size_t count)
{
    size_t held = static_cast<size_t>(hash.length % 8);
    hash.length += count;
    if (held > 0) {
        const size_t taken = count < 8 - held ? count : 8 - held;
        memcpy(hash.tail + held, bytes, taken);
        bytes += taken;
        count -= taken;
        held += taken;
        if (held < 8)
            return;
        hash.state = mix(hash.state, word_at(hash.tail));
    }
    for (; count >= 8; bytes += 8, count -= 8)
        hash.state = mix(hash.state, word_at(bytes));
    memcpy(hash.tail, bytes, count);
}

uint64_t content_hash_value(const ContentHash& hash)
{
    const size_t held = static_cast<size_t>(hash.length % 8);
    uint8_t last[8] = {};
    memcpy(last, hash.tail, held);
    // The length goes in last, so that trailing zero bytes count.
    uint64_t state = mix(hash.state, word_at(last));
    state = mix(state, hash.length);
    return state ^ (state >> 32);
}
