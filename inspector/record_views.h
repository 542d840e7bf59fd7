// Decoded views of the export, module header and source records, written
// after each record's dump.
#pragma once

#include <cstdio>

#include "object_record.h"
#include "report_output.h"

// Writes the record's view, or nothing, to `out`, its fields' bytes as
// `shown` says. Reads no byte past the record's L bytes: a field that would
// reach the checksum byte gets "record too short" in place of its value and
// ends the view.
void print_record_view(const ObjectRecord& record, ContentShown shown, FILE* out);
