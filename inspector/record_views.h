// Decoded views of the export, module header and source records, written
// after each record's dump.
#pragma once

#include "object_record.h"
#include "report_output.h"
#include "report_text.h"

// Appends the record's view, or nothing, to the text, its fields' bytes as
// `shown` says. Reads no byte past the record's L bytes: a field that would
// reach the checksum byte gets "record too short" in place of its value and
// ends the view.
void put_record_view(ReportText& text, const ObjectRecord& record, ContentShown shown);
