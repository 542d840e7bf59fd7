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
};

// Opens path ("rb"), scans it into module_table[index] and closes it.
ScanResult scan_object(int32_t index, const char* path);

// The same scan over a stream that the caller opened and will close, so
// that tests and fuzz targets can drive it from memory.
ScanResult scan_object_stream(int32_t index, const char* path, FILE* stream);
