// Reading a stream's records out of large blocks: one read of the stream
// per 64 KiB instead of two per record, for a walk from start to end that
// never seeks.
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
    long long left;       // bytes the walk may still read from the stream; -1: no limit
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
// bytes. A read error counts as the end of the data.
RecordReadResult next_record(RecordBlockReader& reader, ObjectRecord& record);
