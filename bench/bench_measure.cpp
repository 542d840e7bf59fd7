// Runs a command several times and prints the median wall time in seconds
// and the median of the runs' peak resident memory in KiB:
//
//   bench_measure RUNS OUTPUT_FILE command [args...]
//
// The command's standard output goes to OUTPUT_FILE (e.g. /dev/null),
// its standard error to /dev/null. A run that does not exit with status 0
// ends the measurement with a message and status 1: a failed run is fast,
// and its figures would mean nothing.
//
// A run's peak can be off by a few hundred KiB: where address space
// randomisation puts the libraries changes how many of their pages are
// touched, and the kernel keeps part of a process's page count per CPU,
// folding it into the total (which the peak is taken from) only in steps
// of some dozen pages. The command therefore runs without randomisation and
// on the one CPU it started on, and the median over the runs is given.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The command's first words; orvex gets up to 257 file names.
void print_command(char** command)
{
    int count = 0;
    while (command[count] != nullptr)
        ++count;
    for (int i = 0; i < count && i < 3; ++i)
        fprintf(stderr, " %s", command[i]);
    if (count > 3)
        fprintf(stderr, " ... (%d arguments)", count - 1);
    fputc('\n', stderr);
}

template <typename T>
T median_of(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || atoi(argv[1]) < 1) {
        fprintf(stderr, "usage: bench_measure RUNS OUTPUT_FILE command [args...]\n");
        return 2;
    }
    const int runs = atoi(argv[1]);
    char** command = argv + 3;
    std::vector<double> seconds;
    std::vector<long> peak_kib;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid < 0) {
            perror("bench_measure: fork");
            return 1;
        }
        if (pid == 0) {
            int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open("/dev/null", O_WRONLY);
            if (out < 0 || err < 0) _exit(127);
            dup2(out, 1);
            dup2(err, 2);
            personality(ADDR_NO_RANDOMIZE);
            cpu_set_t one_cpu;
            CPU_ZERO(&one_cpu);
            CPU_SET(sched_getcpu(), &one_cpu);
            sched_setaffinity(0, sizeof one_cpu, &one_cpu);
            execvp(command[0], command);
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        if (wait4(pid, &status, 0, &usage) < 0) {
            perror("bench_measure: wait4");
            return 1;
        }
        const auto end = std::chrono::steady_clock::now();
        if (WIFSIGNALED(status)) {
            fprintf(stderr, "bench_measure: killed by signal %d:", WTERMSIG(status));
            print_command(command);
            return 1;
        }
        if (WEXITSTATUS(status) != 0) {
            fprintf(stderr, "bench_measure: exit status %d%s:", WEXITSTATUS(status),
                    WEXITSTATUS(status) == 127 ? " (can't run it)" : "");
            print_command(command);
            return 1;
        }
        seconds.push_back(std::chrono::duration<double>(end - start).count());
        peak_kib.push_back(usage.ru_maxrss);
    }
    printf("%.4f %ld\n", median_of(seconds), median_of(peak_kib));
    return 0;
}
