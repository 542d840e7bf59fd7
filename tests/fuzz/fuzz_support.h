// Shared pieces of the fuzz targets: a check that stops the run on a broken
// invariant, and the split of one input into several object files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A broken invariant is a fault like a crash: libFuzzer keeps the input,
// and the replay test fails.
#define FUZZ_CHECK(condition)                                                        \
    do {                                                                             \
        if (!(condition)) {                                                          \
            fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                                 \
        }                                                                            \
    } while (0)

struct InputPiece {
    const uint8_t* bytes;
    size_t size;
};

// Each piece but the last is a 16-bit big-endian length and that many bytes
// (fewer when the input ends first); the last piece is whatever is left.
inline std::vector<InputPiece> split_pieces(const uint8_t* data, size_t size, size_t max_pieces)
{
    std::vector<InputPiece> pieces;
    while (pieces.size() + 1 < max_pieces && size >= 2) {
        size_t length = size_t(data[0]) << 8 | data[1];
        data += 2;
        size -= 2;
        if (length > size) length = size;
        pieces.push_back({data, length});
        data += length;
        size -= length;
        if (size == 0) return pieces;
    }
    pieces.push_back({data, size});
    return pieces;
}

// A stream over the bytes; fmemopen refuses an empty buffer, so an empty
// input reads from /dev/null instead.
inline FILE* open_bytes(const uint8_t* bytes, size_t size)
{
    if (size == 0) return fopen("/dev/null", "rb");
    return fmemopen(const_cast<uint8_t*>(bytes), size, "rb");
}

// An object file from a piece: the checksum byte of each of its whole
// records set so that the record adds up to 0xFF (the scan's refusals are
// fuzz_scan's business; the builder's targets want files that reach the
// writers). The bytes after the last whole record are kept: all of them, or
// only the first (the one stray byte that the scan lets pass).
enum StrayBytes { KEEP_STRAY_BYTES, KEEP_ONE_STRAY_BYTE };
inline std::vector<uint8_t> with_checksums_made_right(const InputPiece& piece, StrayBytes stray)
{
    std::vector<uint8_t> bytes(piece.bytes, piece.bytes + piece.size);
    size_t at = 0;
    while (bytes.size() - at >= 2 && bytes[at + 1] >= 2 && bytes[at + 1] <= bytes.size() - at) {
        const size_t length = bytes[at + 1];
        if (length >= 3) {
            unsigned sum = 0;
            for (size_t i = 0; i + 1 < length; ++i) sum += bytes[at + i];
            bytes[at + length - 1] = uint8_t(0xFF - (sum & 0xFF));
        }
        at += length;
    }
    if (stray == KEEP_ONE_STRAY_BYTE && bytes.size() > at + 1) bytes.resize(at + 1);
    return bytes;
}

// A stream whose bytes text() gives back.
class CapturedText {
public:
    CapturedText() : stream(open_memstream(&data_, &size_)) { FUZZ_CHECK(stream != nullptr); }
    ~CapturedText()
    {
        fclose(stream);
        free(data_);
    }
    CapturedText(const CapturedText&) = delete;
    CapturedText& operator=(const CapturedText&) = delete;
    std::string text()
    {
        fflush(stream);
        return std::string(data_, size_);
    }
    FILE* const stream;

private:
    char* data_ = nullptr;
    size_t size_ = 0;
};
