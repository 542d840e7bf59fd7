#include "object_record.h"

#include <cstring>

#ifdef RECORD_TAIL_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Fuzz builds only: the buffer past a record's L bytes still holds older
// bytes, so an overread there is invisible to the sanitizers unless those
// bytes are poisoned until the next read.
void unpoison_buffer([[maybe_unused]] ObjectRecord& record)
{
#ifdef RECORD_TAIL_POISONING
    ASAN_UNPOISON_MEMORY_REGION(record.bytes, sizeof record.bytes);
#endif
}

RecordReadResult whole_record([[maybe_unused]] ObjectRecord& record)
{
#ifdef RECORD_TAIL_POISONING
    ASAN_POISON_MEMORY_REGION(record.bytes + record.length, sizeof record.bytes - record.length);
#endif
    return RECORD_WHOLE;
}

// The framing rule, for both readers: what a record's first bytes are
// when `available` bytes are left from its start and its length byte is
// `length`.
RecordReadResult record_framing(size_t available, uint8_t length)
{
    if (available < record_header_size)
        return RECORD_END;
    if (length < record_header_size || available < length)
        return RECORD_CUT_SHORT;
    return RECORD_WHOLE;
}

}  // namespace

RecordReadResult read_record(FILE* stream, ObjectRecord& record)
{
    unpoison_buffer(record);
    // Two bytes one at a time: cheaper than a read call of two.
    const int type = getc(stream);
    const int length = type == EOF ? EOF : getc(stream);
    if (length == EOF)
        return RECORD_END;
    size_t available = record_header_size;
    record.bytes[record_type_offset] = static_cast<uint8_t>(type);
    record.bytes[record_length_offset] = static_cast<uint8_t>(length);
    record.type = record.bytes[record_type_offset];
    record.length = record.bytes[record_length_offset];
    // For a length byte of 2 or less nothing more is read: the header is
    // the whole record, or all that is taken of one cut short.
    if (record.length > record_header_size)
        available += fread(record.bytes + record_header_size, 1, record.length - record_header_size, stream);
    const RecordReadResult result = record_framing(available, record.length);
    return result == RECORD_WHOLE ? whole_record(record) : result;
}

RecordReadResult take_record(const uint8_t* bytes, size_t available, ObjectRecord& record)
{
    unpoison_buffer(record);
    if (available < record_header_size)
        return RECORD_END;
    record.type = bytes[record_type_offset];
    record.length = bytes[record_length_offset];
    const RecordReadResult result = record_framing(available, record.length);
    if (result != RECORD_WHOLE)
        return result;
    memcpy(record.bytes, bytes, record.length);
    return whole_record(record);
}

// The sum modulo 256. Kept in 8 bits, so that the compiler adds 16 bytes at
// a time without widening them: every record is summed. Never inlined:
// inlined into the record loops at link time, the loop was left one byte at
// a time, some ten times slower.
[[gnu::noinline]] static unsigned byte_sum(const uint8_t* bytes, size_t count)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

uint8_t record_byte_sum(const ObjectRecord& record)
{
    return static_cast<uint8_t>(byte_sum(record.bytes, record.length));
}

bool record_checksum_ok(const ObjectRecord& record)
{
    return checksum_holds(record.bytes, record.length);
}

bool checksum_holds(const uint8_t* bytes, size_t length)
{
    // The shortest records on their own: the vector loop's set-up would
    // cost more than their two bytes.
    if (length == record_header_size)
        return static_cast<uint8_t>(bytes[0] + bytes[1]) == checksum_target;
    return byte_sum(bytes, length) == checksum_target;
}

uint8_t record_checksum(const uint8_t* bytes, size_t count)
{
    return static_cast<uint8_t>(checksum_target - byte_sum(bytes, count));
}
