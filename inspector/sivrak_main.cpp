#include <cstdio>

#include "inspector_run.h"
#include "platform.h"

int main(int argc, char** argv)
{
    // Every record's text and view goes through this stream: a large buffer
    // gathers them into few system calls.
    static char stdout_buffer[64 * 1024];
    setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
    return run_sivrak(argc, program_arguments(argc, argv));
}
