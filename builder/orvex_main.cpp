// orvex: builds one library file from object module files.
#include "builder_run.h"
#include "platform.h"

int main(int argc, char** argv)
{
    return run_builder(argc, program_arguments(argc, argv));
}
