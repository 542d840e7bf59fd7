// Runs commands for the benchmark and prints their wall times and peak
// resident memory:
//
//   bench_measure pairs PAIRS SECONDS SIDE_A --vs SIDE_B
//       one warm-up run of A and one of B, then PAIRS pairs: a sample of A,
//       then one of B. A sample is as many runs of its command, back to
//       back, as fill SECONDS (at least one; the count is taken from the
//       warm-up run), and its time is their mean. Prints
//       "RATIO SECONDS_A SECONDS_B KIB_A KIB_B": the median of the pairs'
//       ratios A_i / B_i, the median of each side's samples and the median
//       of each side's peaks over all its runs
//   bench_measure runs RUNS SIDE
//       one warm-up run, then RUNS runs; prints "SECONDS KIB", the medians
//
//   SIDE: [--out FILE] [--in FILE] [--fresh-dir DIR | --dir DIR]
//         [--copy FROM TO] command [args...]
//       standard output to FILE, created or emptied for each run (default
//       /dev/null); standard input from FILE (default /dev/null); with
//       --fresh-dir the command runs in DIR, made anew and empty before each
//       run (outside the time), and the last run's files stay there to be
//       looked at; with --dir it runs in DIR as it is, made when missing
//       (so that each run finds the files of the run before); with --copy
//       the file TO is made a copy of FROM before each run (outside the
//       time), for a command that changes TO. Standard error is kept in
//       memory, and shown when the run fails.
//
// Why pairs: on a shared machine two series measured one after the other
// see different loads, and their medians' ratio carries the difference.
// The two samples of a pair lie next to each other in time and see nearly
// the same load, so a pair's ratio cancels most of it, and the median of
// the ratios drops the pairs that a burst of other work fell on. Why
// samples of several runs: on a loaded machine a single run of a few dozen
// milliseconds takes up to twice as long as the next one, a jitter that
// the mean of several runs narrows.
//
// The commands are not tied to a CPU: one tied to the CPU it started on
// waits whenever other work takes that CPU, while the other side of its
// pair may not. Address space randomisation is off for them: where the
// libraries land changes how many of their pages are touched, and so the
// peak, by some hundred KiB from run to run.
//
// A run that does not exit with status 0 ends the measurement with a
// message and status 1: a failed run is fast, and its figures would mean
// nothing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

struct Side {
    const char* out = "/dev/null";
    const char* in = "/dev/null";
    const char* fresh_dir = nullptr;
    const char* dir = nullptr;
    const char* copy_from = nullptr;
    const char* copy_to = nullptr;
    std::vector<char*> command;  // ends with a null pointer for execvp
};

struct Run {
    double seconds = 0;
    long peak_kib = 0;
};

// The command's first words; orvex gets up to 257 file names.
void print_command(const Side& side)
{
    const size_t words = side.command.size() - 1;
    for (size_t i = 0; i < words && i < 3; ++i)
        fprintf(stderr, " %s", side.command[i]);
    if (words > 3)
        fprintf(stderr, " ... (%zu arguments)", words - 1);
    fputc('\n', stderr);
}

// Reads a SIDE (see the top) from the words first..last; false when the
// options are cut short or there is no command.
bool read_side(char** first, char** last, Side& side)
{
    while (first != last && strncmp(*first, "--", 2) == 0) {
        if (last - first < 2)
            return false;
        if (strcmp(*first, "--out") == 0)
            side.out = first[1];
        else if (strcmp(*first, "--in") == 0)
            side.in = first[1];
        else if (strcmp(*first, "--fresh-dir") == 0)
            side.fresh_dir = first[1];
        else if (strcmp(*first, "--dir") == 0)
            side.dir = first[1];
        else if (strcmp(*first, "--copy") == 0 && last - first >= 3) {
            side.copy_from = first[1];
            side.copy_to = first[2];
            ++first;
        } else
            return false;
        first += 2;
    }
    if (first == last)
        return false;
    side.command.assign(first, last);
    side.command.push_back(nullptr);
    return true;
}

bool make_fresh_dir(const char* dir)
{
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    if (!error)
        std::filesystem::create_directory(dir, error);
    if (error) {
        fprintf(stderr, "bench_measure: %s: %s\n", dir, error.message().c_str());
        return false;
    }
    return true;
}

bool make_dir(const char* dir)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        fprintf(stderr, "bench_measure: %s: %s\n", dir, error.message().c_str());
        return false;
    }
    return true;
}

bool make_copy(const char* from, const char* to)
{
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        fprintf(stderr, "bench_measure: copying %s to %s: %s\n", from, to, error.message().c_str());
        return false;
    }
    return true;
}

// What a run's side asks for before the time starts.
bool prepare_run(const Side& side)
{
    if (side.fresh_dir != nullptr && !make_fresh_dir(side.fresh_dir))
        return false;
    if (side.dir != nullptr && !make_dir(side.dir))
        return false;
    return side.copy_from == nullptr || make_copy(side.copy_from, side.copy_to);
}

// A run's standard error, in memory, so that a failed run shows what its
// command said, even when the disk is full.
int error_log = -1;

void empty_error_log()
{
    if (ftruncate(error_log, 0) != 0 || lseek(error_log, 0, SEEK_SET) != 0) {
        perror("bench_measure: standard error's file");
        exit(1);
    }
}

// The end of what the failed run wrote to standard error.
void show_error_log()
{
    char text[2048];
    const off_t size = lseek(error_log, 0, SEEK_END);
    const off_t from = size > static_cast<off_t>(sizeof text) ? size - static_cast<off_t>(sizeof text) : 0;
    const ssize_t got = pread(error_log, text, sizeof text, from);
    if (got > 0)
        fwrite(text, 1, static_cast<size_t>(got), stderr);
}

[[noreturn]] void run_child(const Side& side)
{
    const int out = open(side.out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open(side.in, O_RDONLY);
    if (out < 0 || in < 0)
        _exit(127);
    const char* dir = side.fresh_dir != nullptr ? side.fresh_dir : side.dir;
    if (dir != nullptr && chdir(dir) != 0)
        _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(error_log, 2);
    personality(ADDR_NO_RANDOMIZE);
    execvp(side.command[0], side.command.data());
    _exit(127);
}

// One run of the side's command; false, with a message, when it could not
// be run or did not exit with status 0.
bool run_once(const Side& side, Run& run)
{
    if (!prepare_run(side))
        return false;
    empty_error_log();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("bench_measure: fork");
        return false;
    }
    if (pid == 0)
        run_child(side);
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) < 0) {
        perror("bench_measure: wait4");
        return false;
    }
    const auto end = std::chrono::steady_clock::now();
    if (WIFSIGNALED(status)) {
        fprintf(stderr, "bench_measure: killed by signal %d:", WTERMSIG(status));
        print_command(side);
        show_error_log();
        return false;
    }
    if (WEXITSTATUS(status) != 0) {
        fprintf(stderr, "bench_measure: exit status %d%s:", WEXITSTATUS(status),
                WEXITSTATUS(status) == 127 ? " (can't run it)" : "");
        print_command(side);
        show_error_log();
        return false;
    }
    run.seconds = std::chrono::duration<double>(end - start).count();
    run.peak_kib = usage.ru_maxrss;
    return true;
}

template <typename T>
double median_of(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return static_cast<double>(values[middle]);
    return (static_cast<double>(values[middle - 1]) + static_cast<double>(values[middle])) / 2;
}

// The runs of one sample, and every run's peak.
struct Sample {
    int runs = 1;
    std::vector<double> seconds;
    std::vector<long> peak_kib;
};

// One sample of the side: its runs' mean time, or a negative time when a
// run failed.
double take_sample(const Side& side, Sample& sample)
{
    double total = 0;
    for (int i = 0; i < sample.runs; ++i) {
        Run run;
        if (!run_once(side, run))
            return -1;
        total += run.seconds;
        sample.peak_kib.push_back(run.peak_kib);
    }
    const double mean = total / sample.runs;
    sample.seconds.push_back(mean);
    return mean;
}

int runs_to_fill(double least_seconds, double one_run)
{
    if (one_run <= 0 || least_seconds <= one_run)
        return 1;
    return static_cast<int>(std::ceil(least_seconds / one_run));
}

int measure_pairs(int pairs, double least_seconds, const Side& a, const Side& b)
{
    Run warm_a, warm_b;
    if (!run_once(a, warm_a) || !run_once(b, warm_b))
        return 1;
    Sample sample_a, sample_b;
    sample_a.runs = runs_to_fill(least_seconds, warm_a.seconds);
    sample_b.runs = runs_to_fill(least_seconds, warm_b.seconds);
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        const double seconds_a = take_sample(a, sample_a);
        const double seconds_b = seconds_a < 0 ? -1 : take_sample(b, sample_b);
        if (seconds_b < 0)
            return 1;
        ratios.push_back(seconds_a / seconds_b);
    }
    printf("%.4f %.4f %.4f %.0f %.0f\n", median_of(ratios), median_of(sample_a.seconds),
           median_of(sample_b.seconds), median_of(sample_a.peak_kib), median_of(sample_b.peak_kib));
    return 0;
}

int measure_runs(int runs, const Side& side)
{
    Run run;
    if (!run_once(side, run))
        return 1;
    std::vector<double> seconds;
    std::vector<long> kib;
    for (int i = 0; i < runs; ++i) {
        if (!run_once(side, run))
            return 1;
        seconds.push_back(run.seconds);
        kib.push_back(run.peak_kib);
    }
    printf("%.4f %.0f\n", median_of(seconds), median_of(kib));
    return 0;
}

int usage()
{
    fprintf(stderr,
            "usage: bench_measure pairs PAIRS SECONDS SIDE --vs SIDE | runs RUNS SIDE\n"
            "  SIDE: [--out FILE] [--in FILE] [--fresh-dir DIR | --dir DIR] [--copy FROM TO] command [args...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || atoi(argv[2]) < 1)
        return usage();
    const int count = atoi(argv[2]);
    char** end = argv + argc;
    error_log = memfd_create("bench_measure standard error", 0);
    if (error_log < 0) {
        perror("bench_measure: memfd_create");
        return 1;
    }
    if (strcmp(argv[1], "pairs") == 0 && argc > 4) {
        const double least_seconds = atof(argv[3]);
        char** words = argv + 4;
        char** vs = std::find_if(words, end, [](const char* word) { return strcmp(word, "--vs") == 0; });
        Side a, b;
        if (vs == end || !read_side(words, vs, a) || !read_side(vs + 1, end, b))
            return usage();
        return measure_pairs(count, least_seconds, a, b);
    }
    if (strcmp(argv[1], "runs") == 0) {
        Side side;
        if (!read_side(argv + 3, end, side))
            return usage();
        return measure_runs(count, side);
    }
    return usage();
}
