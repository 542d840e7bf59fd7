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
