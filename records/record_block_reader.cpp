/*
 * Serves records out of one buffer in two ways. A walk begins with start_record_walk; next_record
 * then takes the record at `next` and refills the buffer when less than a longest record is left.
 * A window begins with start_record_window; window_bytes and record_at then find their place
 * through `block_offset` and leave `next` alone. Both ways overwrite `bytes` and `end`, so a
 * reader must be started again before it changes from one to the other.
 */
#include "record_block_reader.h"

#include <cerrno>
#include <cstring>

void start_record_walk(RecordBlockReader& reader, FILE* stream, long long limit)
{
    reader.stream = stream;
    reader.next = 0;
    reader.end = 0;
    reader.stream_at_end = false;
    reader.read_failed = false;
    reader.read_error = 0;
    reader.left = limit;
    reader.piece_read = nullptr;
    reader.piece_context = nullptr;
    reader.block_offset = -1;
}

namespace {

// Moves what is left in front and reads one more block behind it.
void read_next_block(RecordBlockReader& reader)
{
    const size_t left = reader.end - reader.next;
    // The two ranges may overlap, hence memmove. next_record calls this with fewer than 255 bytes
    // left, so a full block still fits behind them.
    memmove(reader.bytes, reader.bytes + reader.next, left);
    size_t wanted = record_block_size;
    if (reader.left >= 0 && static_cast<long long>(wanted) > reader.left)
        wanted = static_cast<size_t>(reader.left);
    errno = 0;
    const size_t got = wanted > 0 ? fread(reader.bytes + left, 1, wanted, reader.stream) : 0;
    if (got < wanted && ferror(reader.stream)) {
        reader.read_failed = true;
        reader.read_error = errno;
    }
    if (reader.left >= 0)
        reader.left -= static_cast<long long>(got);
    if (got > 0 && reader.piece_read != nullptr)
        reader.piece_read(reader.piece_context, reader.bytes + left, got);
    reader.next = 0;
    reader.end = left + got;
    // Measured against a full block, not `wanted`, so reaching the limit ends the walk too: with a
    // limit of 100000 the second read asks for 34464 bytes and sets this.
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
    // A record that is not whole leaves `next` in place, so bytes_left_over still counts its
    // bytes.
    if (result == RECORD_WHOLE)
        reader.next += record.length;
    return result;
}

void start_record_window(RecordBlockReader& reader, FILE* stream)
{
    start_record_walk(reader, stream);
}

const uint8_t* window_bytes(RecordBlockReader& reader, long long offset, size_t& available)
{
    const long long block_end = reader.block_offset + static_cast<long long>(reader.end);
    const bool inside = reader.block_offset >= 0 && offset >= reader.block_offset && offset < block_end;
    if (reader.block_offset >= 0 && offset >= block_end && reader.stream_at_end) {
        available = 0;
        return reader.bytes;
    }
    // With a full block read from offset 0, offset 65281 has 255 bytes left and is served from
    // memory; 65282 has 254 and is read anew from there.
    if (!inside || (block_end - offset < record_max_length && !reader.stream_at_end)) {
        // The old block is dropped before the seek, so a failure cannot leave it passing for
        // valid.
        reader.block_offset = -1;
        reader.end = 0;
        // Offsets in a library stay far below what a long holds on every system.
        if (fseek(reader.stream, static_cast<long>(offset), SEEK_SET) != 0) {
            available = 0;
            return reader.bytes;
        }
        const size_t got = fread(reader.bytes, 1, record_block_size, reader.stream);
        reader.block_offset = offset;
        reader.end = got;
        reader.stream_at_end = got < record_block_size;
    }
    const size_t at = static_cast<size_t>(offset - reader.block_offset);
    available = reader.end - at;
    return reader.bytes + at;
}

RecordReadResult record_at(RecordBlockReader& reader, long long offset, ObjectRecord& record)
{
    size_t available = 0;
    const uint8_t* bytes = window_bytes(reader, offset, available);
    return take_record(bytes, available, record);
}
