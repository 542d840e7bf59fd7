#include <cstdio>

#include "inspector_run.h"
#include "platform.h"

int main(int argc, char** argv)
{
    // The report goes out in large blocks; a large stream buffer keeps the
    // views' small writes from each reaching the system.
    static char stdout_buffer[64 * 1024];
    setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
    return run_sivrak(argc, program_arguments(argc, argv));
}
