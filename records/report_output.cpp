/*
 * Flushes first, since buffered output may fail only then, and turns a stream error into status 1.
 */
#include "report_output.h"

int finish_output(FILE* out, int status)
{
    if (fflush(out) != 0 || ferror(out)) {
        fputs("can't write standard output.\n", stderr);
        return 1;
    }
    return status;
}
