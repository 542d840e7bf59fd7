// Runs a command several times and prints the median wall time in seconds
// and the largest peak resident memory in KiB:
//
//   bench_measure RUNS OUTPUT_FILE command [args...]
//
// The command's standard output goes to OUTPUT_FILE (e.g. /dev/null),
// its standard error to /dev/null.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: bench_measure RUNS OUTPUT_FILE command [args...]\n");
        return 2;
    }
    const int runs = atoi(argv[1]);
    std::vector<double> seconds;
    long peak_kib = 0;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open("/dev/null", O_WRONLY);
            if (out < 0 || err < 0) _exit(127);
            dup2(out, 1);
            dup2(err, 2);
            execvp(argv[3], argv + 3);
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        if (wait4(pid, &status, 0, &usage) < 0) {
            perror("wait4");
            return 1;
        }
        const auto end = std::chrono::steady_clock::now();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
            fprintf(stderr, "bench_measure: can't run %s\n", argv[3]);
            return 1;
        }
        seconds.push_back(std::chrono::duration<double>(end - start).count());
        peak_kib = std::max(peak_kib, usage.ru_maxrss);
    }
    std::sort(seconds.begin(), seconds.end());
    printf("%.4f %ld\n", seconds[seconds.size() / 2], peak_kib);
    return 0;
}
