#include "record_block_reader.h"

#include <cstring>

void start_record_walk(RecordBlockReader& reader, FILE* stream, long long limit)
{
    reader.stream = stream;
    reader.next = 0;
    reader.end = 0;
    reader.stream_at_end = false;
    reader.left = limit;
    reader.piece_read = nullptr;
    reader.piece_context = nullptr;
}

namespace {

// Moves what is left in front and reads one more block behind it.
void read_next_block(RecordBlockReader& reader)
{
    const size_t left = reader.end - reader.next;
    memmove(reader.bytes, reader.bytes + reader.next, left);
    size_t wanted = record_block_size;
    if (reader.left >= 0 && static_cast<long long>(wanted) > reader.left)
        wanted = static_cast<size_t>(reader.left);
    const size_t got = wanted > 0 ? fread(reader.bytes + left, 1, wanted, reader.stream) : 0;
    if (reader.left >= 0)
        reader.left -= static_cast<long long>(got);
    if (got > 0 && reader.piece_read != nullptr)
        reader.piece_read(reader.piece_context, reader.bytes + left, got);
    reader.next = 0;
    reader.end = left + got;
    reader.stream_at_end = got < record_block_size;
}

}  // namespace

RecordReadResult next_record(RecordBlockReader& reader, ObjectRecord& record)
{
    // With a whole record's worth in hand, the record at `next` is all there
    // is of it in the stream.
    if (reader.end - reader.next < record_max_length && !reader.stream_at_end)
        read_next_block(reader);
    const size_t available = reader.end - reader.next;
    const RecordReadResult result = take_record(reader.bytes + reader.next, available, record);
    if (result == RECORD_WHOLE)
        reader.next += record.length;
    return result;
}
