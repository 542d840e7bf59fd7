// orvex --scan: for each object file, what a build of these files would
// take from it, or exactly why it would refuse it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "json_output.h"
#include "object_scan.h"

// Scans the files in turn as a build would, the run-wide limits counted
// over them all; a refused file's names are left out of the count for the
// files after it. Text: "module", "symbol" and "refused" lines; with
// `json` one document. Returns 0 when every file would be accepted.
int scan_object_files_report(int count, char** names, bool json, FILE* out);

// One file's lines, or its object in the document's "files", for the scan
// of module_table[index] that just gave `result`.
void put_scan_entry_text(int32_t index, const char* file, ScanResult result, FILE* out);
void put_scan_entry_json(JsonWriter& json, int32_t index, const char* file, ScanResult result);
