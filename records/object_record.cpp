#include "object_record.h"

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

}  // namespace

RecordReadResult read_record(FILE* stream, ObjectRecord& record)
{
    unpoison_buffer(record);
    if (fread(record.bytes, 1, record_header_size, stream) != record_header_size)
        return RECORD_END;
    record.type = record.bytes[record_type_offset];
    record.length = record.bytes[record_length_offset];
    if (record.length < record_header_size)
        return RECORD_CUT_SHORT;
    const size_t rest = record.length - record_header_size;
    if (rest > 0 && fread(record.bytes + record_header_size, 1, rest, stream) != rest)
        return RECORD_CUT_SHORT;
    return whole_record(record);
}

// The checksum needs the sum modulo 256 only: added in 8 bits, the bytes
// are summed many at a time, not widened one by one.
static uint8_t byte_sum(const uint8_t* bytes, size_t count)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

bool record_checksum_ok(const ObjectRecord& record)
{
    return byte_sum(record.bytes, record.length) == checksum_target;
}

uint8_t record_checksum(const uint8_t* bytes, size_t count)
{
    return static_cast<uint8_t>(checksum_target - byte_sum(bytes, count));
}
