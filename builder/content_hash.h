// A 64-bit hash of an object file's bytes, taken by the scan and again by
// the copy of its body: a file changed in between, even to other bytes of
// the same length, gives another hash. It is never stored: its value may
// differ from one machine to another.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t content_hash_lanes = 4;
constexpr size_t content_hash_block = content_hash_lanes * 8;

struct ContentHash {
    // Four words at a time, one lane each, so that the multiplies of one
    // block do not wait for each other.
    uint64_t lanes[content_hash_lanes];
    uint64_t length;
    uint8_t tail[content_hash_block];  // the bytes of a block not yet whole
};

void start_content_hash(ContentHash& hash);
// The same bytes give the same hash however they are split into pieces.
void add_to_content_hash(ContentHash& hash, const uint8_t* bytes, size_t count);
uint64_t content_hash_value(const ContentHash& hash);
