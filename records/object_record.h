// Object record framing: one record is a type byte, a length byte L (the
// whole record's length), L - 3 body bytes and a checksum byte that makes
// all L bytes add up to 0xFF modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int record_type_offset = 0;
constexpr int record_length_offset = 1;
constexpr int record_header_size = 2;
constexpr int record_max_length = 255;
constexpr int record_buffer_size = 256;
constexpr uint8_t checksum_target = 0xFF;
static_assert(record_max_length < record_buffer_size, "one buffer holds any whole record");

// One whole record as a reader holds it.
struct ObjectRecord {
    uint8_t type;
    uint8_t length;
    uint8_t bytes[record_buffer_size];  // bytes[0] is the type byte
};

enum RecordReadResult {
    RECORD_WHOLE,      // bytes holds all L bytes of a record
    RECORD_END,        // fewer than two bytes were left
    RECORD_CUT_SHORT,  // a header was read, but L < 2 or the body is missing
};

// Reads the stream's next record with two reads: the header, then the
// remaining L - 2 bytes. A read error counts as the end of the data.
RecordReadResult read_record(FILE* stream, ObjectRecord& record);

// The record at `bytes`, of which `available` are left in the data: copies
// a whole record's L bytes; of one cut short only its type and length.
RecordReadResult take_record(const uint8_t* bytes, size_t available, ObjectRecord& record);

// What the record's L bytes add up to, modulo 256.
uint8_t record_byte_sum(const ObjectRecord& record);

// True when the record's L bytes add up to 0xFF modulo 256.
bool record_checksum_ok(const ObjectRecord& record);
// The same for a record's `length` bytes where they lie.
bool checksum_holds(const uint8_t* bytes, size_t length);

// The checksum byte for a record being written, over its first L - 1 bytes.
uint8_t record_checksum(const uint8_t* bytes, size_t count);

// The checksum byte's record offset; also the first offset that no field
// may reach.
inline int checksum_offset_of(int length) { return length - 1; }
