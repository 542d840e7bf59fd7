// The object scan: reads one object module file, checks every record's
// framing and checksum, and appends its module name and export symbols to
// the run-wide tables. Prints nothing; returns a result code.
#pragma once

#include <cstdint>
#include <cstdio>

enum ScanResult {
    SCAN_OK = 0,
    SCAN_CANNOT_OPEN = 1,       // the file does not open, or is a folder
    SCAN_UNSUPPORTED = 3,       // framing, checksum, module header or export entries
    SCAN_POOL_FULL = 4,         // a name does not fit the string pool
    SCAN_TOO_MANY_SYMBOLS = 5,  // past symbol_limit
    SCAN_NO_EXPORTS = 6,        // read to its end without one export
    SCAN_CANNOT_COPY = 7,       // a piped file's copy cannot be made in the temporary-file area
    SCAN_COPY_FAILED = 8,       // the temporary-file area refused a write of that copy
};

// Why the last scan refused its file, and where: filled at the refusal
// itself, so that the build's message and a report of the reason come from
// one decision. Records are numbered from 0 in file order.
enum ScanReason {
    REASON_NONE,
    REASON_CANNOT_OPEN,           // system_error
    REASON_READ_FAILED,           // system_error; record_offset: where the bytes read end
    REASON_RECORD_CUT_SHORT,      // value: the record's length byte
    REASON_LENGTH_BELOW_TWO,      // value: the length byte
    REASON_CHECKSUM,              // value: what the record's bytes add up to
    REASON_HEADER_NO_VARIANT,     // the module header ends before its variant byte
    REASON_VARIANT,               // value: the variant byte
    REASON_HEADER_NAME_OUTSIDE,   // value: the variant; its name reaches the checksum byte
    REASON_NAME_NOT_PRINTABLE,    // value: the byte, at byte_offset
    REASON_ENTRY_KIND,            // value: the kind byte, at byte_offset
    REASON_ENTRY_OUTSIDE,         // the entry at byte_offset reaches the checksum byte
    REASON_POOL_FULL,             // value: the name's length, its length byte at byte_offset
    REASON_TOO_MANY_SYMBOLS,      // the entry at byte_offset
    REASON_NO_EXPORTS,
    REASON_NO_MODULE_HEADER,
    REASON_CANNOT_COPY,           // system_error
    REASON_COPY_FAILED,           // system_error
};

struct ScanRefusal {
    ScanReason reason = REASON_NONE;
    long long record_number = -1;  // -1: no record concerned
    long long record_offset = 0;   // in the file
    uint8_t record_type = 0;
    long long byte_offset = -1;    // in the file, for the reasons that name a byte
    int value = 0;
    int system_error = 0;          // errno, for the reasons that say so; 0: unknown
};

// Set by every scan: REASON_NONE when it gave SCAN_OK.
extern ScanRefusal scan_refusal;
// Whole records of the last scan, for a report of what it took.
extern long long scan_record_count;

// Opens path ("rb"), scans it into module_table[index] and closes it. A
// file that records no size (a pipe, a named pipe, a device) is copied
// into a temporary file while it is scanned, so that its body is read from
// there: it could not be read a second time.
ScanResult scan_object(int32_t index, const char* path);

// The same scan over a stream that the caller opened and will close, from
// its current place and at most `length` bytes of it (-1: to its end); the
// body is to be copied from `source` at `source_offset` (null: from path
// again). Tests and fuzz targets drive it from memory.
ScanResult scan_object_stream(int32_t index, const char* path, FILE* stream, long long length = -1,
                              FILE* source = nullptr, long long source_offset = 0);
