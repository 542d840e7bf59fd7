// Reading a stream's records out of large blocks: one read of the stream
// per 64 KiB instead of two per record, for a walk from start to end that
// never seeks, or for reads at any offset of a stream that can seek (a
// library), which go to the stream only where a record may run past what
// the block holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "object_record.h"

constexpr size_t record_block_size = 64 * 1024;

struct RecordBlockReader {
    FILE* stream;
    size_t next;          // the first byte of the next record in `bytes`
    size_t end;           // the end of the bytes read so far
    bool stream_at_end;   // the stream gave fewer bytes than asked: no more come
    bool read_failed;     // ... because a read failed: the data is not all there
    int read_error;       // errno of that read, or 0
    long long left;       // bytes the walk may still read from the stream; -1: no limit
    long long block_offset;  // reads at any offset: where bytes[0] lies in the stream, or -1
    // Called with every piece read from the stream, in order, when set.
    void (*piece_read)(void* context, const uint8_t* bytes, size_t count);
    void* piece_context;
    // The end of one block, shorter than a record, is moved in front of the
    // next one; every read then asks for a whole block.
    uint8_t bytes[record_max_length + record_block_size];
};

// Begins the walk at the stream's current place, reading at most `limit`
// bytes of it (-1: all it holds).
void start_record_walk(RecordBlockReader& reader, FILE* stream, long long limit = -1);

// The bytes read but not taken as a record: at the walk's end, the one
// byte that begins no record, if any.
inline size_t bytes_left_over(const RecordBlockReader& reader) { return reader.end - reader.next; }

// The next record, as read_record gives it: the same results for the same
// bytes. A read error ends the data as its end would, and sets read_failed:
// a walk that needs all of the data asks it at the end.
RecordReadResult next_record(RecordBlockReader& reader, ObjectRecord& record);

// Reads at any offset of `stream`, with nothing held yet. What the block
// holds is taken for the stream's bytes until this is called again: the
// stream must not change meanwhile.
void start_record_window(RecordBlockReader& reader, FILE* stream);

// The bytes from `offset` on that the block holds, read there first when
// it holds fewer than a whole record's worth of them but the stream goes
// on: `available` of them, 0 at or past the stream's end or when the seek
// fails. A read error counts as the end of the data.
const uint8_t* window_bytes(RecordBlockReader& reader, long long offset, size_t& available);

// The record at `offset`, as read_record gives it after a seek there.
RecordReadResult record_at(RecordBlockReader& reader, long long offset, ObjectRecord& record);
