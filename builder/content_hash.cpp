#include "content_hash.h"

#include <cstring>

namespace {

constexpr uint64_t multiplier = 0x9E3779B97F4A7C15ull;

// One word into a lane; the multiply and shifts spread every bit of it.
uint64_t mix(uint64_t state, uint64_t word)
{
    state ^= word;
    state *= multiplier;
    state ^= state >> 29;
    return state;
}

// In the machine's own byte order: the hash is compared only within a run.
uint64_t word_at(const uint8_t* bytes)
{
    uint64_t word;
    memcpy(&word, bytes, sizeof word);
    return word;
}

void add_block(ContentHash& hash, const uint8_t* block)
{
    for (size_t lane = 0; lane < content_hash_lanes; ++lane)
        hash.lanes[lane] = mix(hash.lanes[lane], word_at(block + 8 * lane));
}

}  // namespace

void start_content_hash(ContentHash& hash)
{
    for (size_t lane = 0; lane < content_hash_lanes; ++lane)
        hash.lanes[lane] = 0x243F6A8885A308D3ull + lane * multiplier;
    hash.length = 0;
    memset(hash.tail, 0, sizeof hash.tail);
}

void add_to_content_hash(ContentHash& hash, const uint8_t* bytes, size_t count)
{
    size_t held = static_cast<size_t>(hash.length % content_hash_block);
    hash.length += count;
    if (held > 0) {
        const size_t taken = count < content_hash_block - held ? count : content_hash_block - held;
        memcpy(hash.tail + held, bytes, taken);
        bytes += taken;
        count -= taken;
        held += taken;
        if (held < content_hash_block)
            return;
        add_block(hash, hash.tail);
    }
    for (; count >= content_hash_block; bytes += content_hash_block, count -= content_hash_block)
        add_block(hash, bytes);
    memcpy(hash.tail, bytes, count);
}

uint64_t content_hash_value(const ContentHash& hash)
{
    const size_t held = static_cast<size_t>(hash.length % content_hash_block);
    uint8_t last[content_hash_block] = {};
    memcpy(last, hash.tail, held);
    ContentHash end = hash;
    add_block(end, last);
    // The lanes in turn, then the length, so that trailing zero bytes count.
    uint64_t state = 0;
    for (size_t lane = 0; lane < content_hash_lanes; ++lane)
        state = mix(state, end.lanes[lane]);
    state = mix(state, hash.length);
    return state ^ (state >> 32);
}
