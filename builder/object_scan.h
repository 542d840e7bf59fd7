// The object scan: reads one object module file, checks every record's
// framing and checksum, and appends its module name and export symbols to
// the run-wide tables. Prints nothing; returns a result code.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int32_t SCAN_OK = 0;
constexpr int32_t SCAN_CANNOT_OPEN = 1;
constexpr int32_t SCAN_UNSUPPORTED = 3;
constexpr int32_t SCAN_POOL_FULL = 4;
constexpr int32_t SCAN_TOO_MANY_SYMBOLS = 5;
constexpr int32_t SCAN_NO_EXPORTS = 6;

// Opens path ("rb"), scans it into module_table[index] and closes it.
int32_t scan_object(int32_t index, const char* path);

// The same scan over a stream that the caller opened and will close, so
// that tests and fuzz targets can drive it from memory.
int32_t scan_object_stream(int32_t index, const char* path, FILE* stream);
