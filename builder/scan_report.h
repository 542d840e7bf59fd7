// orvex --scan: for each object file, what a build of these files would
// take from it, or exactly why it would refuse it.
#pragma once

#include <cstdio>

// Scans the files in turn as a build would, the run-wide limits counted
// over them all; a refused file's names are left out of the count for the
// files after it. Text: "module", "symbol" and "refused" lines; with
// `json` one document. Returns 0 when every file would be accepted.
int scan_object_files_report(int count, char** names, bool json, FILE* out);
