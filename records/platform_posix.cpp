// The platform layer on POSIX systems (Linux, macOS, the BSDs).
#include "platform.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

char** program_arguments(int, char** argv)
{
    return argv;
}

FILE* open_file(const char* path, const char* mode)
{
    return fopen(path, mode);
}

FILE* open_temporary_file()
{
    return tmpfile();
}

// POSIX streams treat text and binary alike, so there is nothing to set.
void set_binary_mode(FILE*) {}

PathInfo path_info(const char* path)
{
    struct stat status;
    // lstat looks at the link itself, so a link to a directory gives PATH_LINK. Any failure, not
    // only a missing path, gives PATH_ABSENT.
    if (lstat(path, &status) != 0)
        return {PATH_ABSENT, 0};
    if (S_ISREG(status.st_mode))
        return {PATH_REGULAR, static_cast<unsigned long long>(status.st_nlink)};
    if (S_ISDIR(status.st_mode))
        return {PATH_DIRECTORY, 0};
    if (S_ISLNK(status.st_mode))
        return {PATH_LINK, 0};
    return {PATH_OTHER, 0};
}

bool leads_to_regular_file(const char* path)
{
    struct stat status;
    // stat follows links, unlike path_info: a link to a regular file passes, a dangling one fails.
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool is_directory_stream(FILE* stream)
{
    struct stat status;
    const int descriptor = fileno(stream);
    return descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

bool has_open_file(FILE* stream)
{
    struct stat status;
    const int descriptor = fileno(stream);
    return descriptor >= 0 && fstat(descriptor, &status) == 0;
}

long long recorded_size(FILE* stream)
{
    struct stat status;
    const int descriptor = fileno(stream);
    // A 0 also stands for a pipe, a device or a failed call, so it does not prove the file empty.
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return static_cast<long long>(status.st_size);
}

FILE* create_file_beside(const char* target, std::string& created_path)
{
    created_path.clear();
    // The new file lies in the target's own directory, so that replace_file can rename it without
    // crossing file systems. mkstemp writes the final name over the X's in place.
    std::string pattern = std::string(target) + ".orvex-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        return nullptr;
    // mkstemp makes the file private (0600); the library is not.
    struct stat status;
    mode_t mode;
    if (lstat(target, &status) == 0 && S_ISREG(status.st_mode)) {
        mode = status.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives
        // 0644 here.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    FILE* stream = fchmod(descriptor, mode) == 0 ? fdopen(descriptor, "wb") : nullptr;
    if (stream == nullptr) {
        // No stream owns the descriptor yet, so it is closed here and the file removed;
        // `created_path` stays empty.
        close(descriptor);
        unlink(pattern.c_str());
        return nullptr;
    }
    created_path = pattern;
    return stream;
}

bool replace_file(const char* from, const char* to)
{
    return rename(from, to) == 0;
}

bool remove_file(const char* path)
{
    return unlink(path) == 0;
}

namespace {

// The handler may only use what is safe in a signal handler: unlink, the
// default action, raise.
char removal_path[4096];
volatile sig_atomic_t removal_armed = 0;
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

void remove_and_end(int signal_number)
{
    if (removal_armed)
        unlink(removal_path);
    removal_armed = 0;
    ::signal(signal_number, SIG_DFL);
    // The signal is blocked while its handler runs, so the raised one ends the process once the
    // handler returns.
    raise(signal_number);
}

}  // namespace

void remove_on_signal(const char* path)
{
    // Disarmed first and armed last, so a signal during the copy cannot unlink a half-written
    // path. A path of 4096 bytes or more leaves nothing armed.
    removal_armed = 0;
    if (strlen(path) >= sizeof removal_path)
        return;
    strcpy(removal_path, path);
    removal_armed = 1;
    for (int signal_number : ending_signals) {
        // A signal that the process was started to ignore (SIGHUP under
        // nohup, SIGINT in a background job) cannot end it: it stays ignored.
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = remove_and_end;
        sigemptyset(&action.sa_mask);
        for (int blocked : ending_signals)
            sigaddset(&action.sa_mask, blocked);
        sigaction(signal_number, &action, nullptr);
    }
}

void forget_on_signal()
{
    removal_armed = 0;
}

namespace {

// One saved mask serves both calls below, so holds do not nest: a second would overwrite it.
sigset_t mask_before_hold;

}  // namespace

void hold_ending_signals()
{
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal_number : ending_signals)
        sigaddset(&ending, signal_number);
    sigprocmask(SIG_BLOCK, &ending, &mask_before_hold);
}

void release_ending_signals()
{
    // Restoring the whole mask keeps a signal blocked that was blocked before the hold; one that
    // arrived meanwhile can be delivered now.
    sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}
