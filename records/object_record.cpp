#include "object_record.h"

RecordReadResult read_record(FILE* stream, ObjectRecord& record)
{
    if (fread(record.bytes, 1, record_header_size, stream) != record_header_size)
        return RECORD_END;
    record.type = record.bytes[record_type_offset];
    record.length = record.bytes[record_length_offset];
    if (record.length < record_header_size)
        return RECORD_CUT_SHORT;
    const size_t rest = record.length - record_header_size;
    if (rest > 0 && fread(record.bytes + record_header_size, 1, rest, stream) != rest)
        return RECORD_CUT_SHORT;
    return RECORD_WHOLE;
}

static unsigned byte_sum(const uint8_t* bytes, size_t count)
{
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return sum & 0xFF;
}

bool record_checksum_ok(const ObjectRecord& record)
{
    return byte_sum(record.bytes, record.length) == checksum_target;
}

uint8_t record_checksum(const uint8_t* bytes, size_t count)
{
    return static_cast<uint8_t>(checksum_target - byte_sum(bytes, count));
}
