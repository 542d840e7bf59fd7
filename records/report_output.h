// The end of every run that writes to standard output (a report, a listing,
// a help text): output that did not reach its stream must not end as a
// success.
#pragma once

#include <cstdio>

// Flushes `out`; on a failed or earlier failed write says "can't write
// standard output." on standard error and returns 1, else `status`.
int finish_output(FILE* out, int status);
