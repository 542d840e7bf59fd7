// Test helper: writes part of a file, registers it for removal on a signal
// (and with "forget" takes that back), then raises SIGTERM, as a run of
// orvex interrupted while it writes the library would be.
//
//   signal_probe FILE remove|forget
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

int main(int argc, char** argv)
{
    argv = program_arguments(argc, argv);
    if (argc != 3 || (strcmp(argv[2], "remove") != 0 && strcmp(argv[2], "forget") != 0)) {
        fputs("usage: signal_probe FILE remove|forget\n", stderr);
        return 2;
    }
    FILE* out = open_file(argv[1], "wb");
    if (out == nullptr) {
        fprintf(stderr, "signal_probe: cannot create %s\n", argv[1]);
        return 2;
    }
    // Still open and half written when the signal comes.
    fputs("partial", out);
    fflush(out);
    remove_on_signal(argv[1]);
    if (strcmp(argv[2], "forget") == 0)
        forget_on_signal();
    raise(SIGTERM);
    fputs("signal_probe: SIGTERM did not end the process\n", stderr);
    return 4;
}
