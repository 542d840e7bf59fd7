// Decoded views of the export, module header and source records, written
// after each record's dump.
#pragma once

#include <cstdint>
#include <cstdio>

#include "object_record.h"

// `count` when count >= 1 and every byte is printable, else 0: an empty text
// fails the test.
int all_printable(const uint8_t* bytes, int count);

// True for the record types that have a view.
bool has_record_view(uint8_t type);

// Writes the record's view, or nothing, to `out`. Reads no byte past the
// record's L bytes: a field that would reach the checksum byte gets
// "record too short" in place of its value and ends the view.
void print_record_view(const ObjectRecord& record, FILE* out);
