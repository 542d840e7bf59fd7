// A 64-bit hash of an object file's bytes, taken by the scan and again by
// the copy of its body: a file changed in between, even to other bytes of
// the same length, gives another hash.
#pragma once

#include <cstddef>
#include <cstdint>

struct ContentHash {
    uint64_t state;
    uint64_t length;
    uint8_t tail[8];  // the bytes of a word not yet whole
};

void start_content_hash(ContentHash& hash);
// The same bytes give the same hash however they are split into pieces.
void add_to_content_hash(ContentHash& hash, const uint8_t* bytes, size_t count);
uint64_t content_hash_value(const ContentHash& hash);
