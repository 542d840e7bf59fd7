// The hash that tells an object file changed between its scan and its
// copy: the same bytes give the same hash however they come in pieces, and
// a changed, added or dropped byte gives another.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "content_hash.h"

namespace {

uint64_t hash_in_pieces(const std::vector<uint8_t>& bytes, std::mt19937& random, size_t most_piece)
{
    ContentHash hash;
    start_content_hash(hash);
    for (size_t at = 0; at < bytes.size();) {
        const size_t piece = std::min(bytes.size() - at, size_t(random() % (most_piece + 1)));
        add_to_content_hash(hash, bytes.data() + at, piece);
        at += piece;
    }
    return content_hash_value(hash);
}

TEST(ContentHash, PiecesDoNotMatterAndEveryByteDoes)
{
    std::mt19937 random(7);
    for (const size_t size : {size_t(0), size_t(1), size_t(31), size_t(32), size_t(33), size_t(1000), size_t(65537)}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes(size);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        const uint64_t whole = hash_in_pieces(bytes, random, size);
        for (const size_t most_piece : {size_t(1), size_t(7), size_t(40), size_t(64 * 1024)})
            EXPECT_EQ(hash_in_pieces(bytes, random, most_piece), whole) << "pieces of at most " << most_piece;
        std::vector<uint8_t> longer = bytes;
        longer.push_back(0);
        EXPECT_NE(hash_in_pieces(longer, random, 40), whole) << "a zero byte more";
        if (size == 0) continue;
        for (const size_t at : {size_t(0), size / 2, size - 1}) {
            std::vector<uint8_t> changed = bytes;
            changed[at] ^= 0x01;
            EXPECT_NE(hash_in_pieces(changed, random, 40), whole) << "bit 0 of byte " << at;
        }
        std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 1);
        EXPECT_NE(hash_in_pieces(shorter, random, 40), whole) << "the last byte gone";
    }
}

}  // namespace
