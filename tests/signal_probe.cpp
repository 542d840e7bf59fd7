// Test helper: a run of orvex interrupted while it writes a file, in a
// process of its own that the signal ends.
//
//   signal_probe FILE remove|forget|replace|replace-hup
//
// remove, forget: writes part of FILE, registers it for removal on a
// signal (forget takes that back), then raises SIGTERM.
// replace: begins replacing FILE through the routine that orvex writes
// every file with, writes part of the new file, then raises SIGTERM.
// replace-hup: the same, but raises SIGHUP (which the caller has the
// process inherit as ignored), then finishes the file and exits 0.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"
#include "replaced_file.h"

namespace {

int usage()
{
    fputs("usage: signal_probe FILE remove|forget|replace|replace-hup\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    argv = program_arguments(argc, argv);
    if (argc != 3)
        return usage();
    const char* mode = argv[2];
    const bool replacing = strcmp(mode, "replace") == 0 || strcmp(mode, "replace-hup") == 0;
    if (!replacing && strcmp(mode, "remove") != 0 && strcmp(mode, "forget") != 0)
        return usage();
    ReplacedFile replaced;
    FILE* out = nullptr;
    if (replacing)
        out = open_replaced_file(replaced, argv[1], REPLACE_ATOMICALLY) ? replaced.stream : nullptr;
    else
        out = open_file(argv[1], "wb");
    if (out == nullptr) {
        fprintf(stderr, "signal_probe: cannot create %s\n", argv[1]);
        return 2;
    }
    // Still open and half written when the signal comes.
    fputs("partial", out);
    fflush(out);
    if (!replacing && !remove_on_signal(argv[1])) {
        fprintf(stderr, "signal_probe: cannot register %s\n", argv[1]);
        return 2;
    }
    if (strcmp(mode, "forget") == 0)
        forget_on_signal();
    if (strcmp(mode, "replace-hup") == 0) {
#ifdef SIGHUP
        raise(SIGHUP);
#endif
        fputs(" and whole", out);
        return finish_replaced_file(replaced) ? 0 : 3;
    }
    raise(SIGTERM);
    fputs("signal_probe: SIGTERM did not end the process\n", stderr);
    return 4;
}
