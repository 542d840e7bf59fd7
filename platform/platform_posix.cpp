// The platform layer on POSIX systems (Linux, macOS, the BSDs).
#include "platform.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "checked_io.h"

char** program_arguments(int&, char** argv)
{
    return argv;
}

void route_console_output() {}

std::string manual_page(const char* name, int section)
{
    return std::string(name) + "(" + std::to_string(section) + ")";
}

FILE* open_file(const char* path, const char* mode)
{
    return fopen(path, mode);
}

namespace {

// TMPDIR when it is set and not empty, as every POSIX tool reads it; a
// folder that it names but that cannot hold the file is a failure, never a
// reason to go elsewhere.
std::string temporary_folder()
{
    const char* folder = getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// A file with no name at all where the system can make one (Linux's
// O_TMPFILE); -1 where it cannot.
int open_unnamed_file(const std::string& folder)
{
#ifdef O_TMPFILE
    return open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
#else
    (void)folder;
    return -1;
#endif
}

}  // namespace

FILE* open_temporary_file()
{
    const std::string folder = temporary_folder();
    int descriptor = open_unnamed_file(folder);
    // Elsewhere (an older kernel, a file system without it, another
    // system): a new name, removed at once. An ending signal waits until
    // the name is gone, so that none is left behind by one.
    if (descriptor < 0) {
        std::string pattern = folder + "/orvex-XXXXXX";
        hold_ending_signals();
        descriptor = mkstemp(pattern.data());
        if (descriptor >= 0)
            unlink(pattern.c_str());
        release_ending_signals();
    }
    if (descriptor < 0)
        return nullptr;
    FILE* stream = fdopen(descriptor, "w+b");
    if (stream == nullptr)
        close(descriptor);
    return stream;
}

void set_binary_mode(FILE*) {}

PathInfo path_info(const char* path)
{
    struct stat status;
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
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool is_reserved_device_path(const char*)
{
    return false;
}

bool is_directory_stream(FILE* stream)
{
    struct stat status;
    const int descriptor = fileno(stream);
    return descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

bool is_terminal(FILE* stream)
{
    const int descriptor = fileno(stream);
    return descriptor >= 0 && isatty(descriptor) == 1;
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
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return static_cast<long long>(status.st_size);
}

bool reserve_file_space(FILE* stream, long long size)
{
    // A small room is written: an allocation by the file system costs a
    // journal entry, more than writing a few pages, which takes the room
    // as any write does.
    constexpr long long written_room_max = 256 * 1024;
#if defined(_POSIX_ADVISORY_INFO) && _POSIX_ADVISORY_INFO > 0
    // Where the file system cannot allocate without writing, the C library
    // writes the blocks instead: slower, the same room taken.
    if (size > written_room_max)
        return fflush(stream) == 0 && posix_fallocate(fileno(stream), 0, static_cast<off_t>(size)) == 0;
#endif
    // Without posix_fallocate (macOS) every room is written.
    return write_zero_bytes(stream, static_cast<size_t>(size < 0 ? 0 : size)) && fflush(stream) == 0;
}

namespace {

constexpr char beside_suffix[] = ".orvex-XXXXXX";
constexpr size_t beside_suffix_size = sizeof beside_suffix - 1;

// "<target>.orvex-XXXXXX" for mkstemp, with the target's last part cut
// (never inside a UTF-8 character) where the whole would be longer than
// the folder's file system allows a name to be; empty when `target` names
// no file.
std::string beside_pattern(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const size_t leaf_at = slash == std::string::npos ? 0 : slash + 1;
    if (leaf_at == target.size())
        return std::string();
    const std::string folder = leaf_at == 0 ? std::string(".") : target.substr(0, leaf_at);
    size_t keep = target.size() - leaf_at;
    // -1 where names may be of any length (or there is no such folder,
    // which mkstemp then finds).
    const long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (name_max > 0 && keep + beside_suffix_size > static_cast<size_t>(name_max)) {
        const size_t room = static_cast<size_t>(name_max);
        keep = room > beside_suffix_size ? room - beside_suffix_size : 0;
        while (keep > 0 && (static_cast<unsigned char>(target[leaf_at + keep]) & 0xC0) == 0x80)
            --keep;
    }
    return target.substr(0, leaf_at + keep) + beside_suffix;
}

// mkstemp makes the file private (0600) and the user's own; the file it
// replaces may be neither. Without the old owner and group the rename would
// hand the file over, so then nothing is made.
bool take_attributes_of(int descriptor, const char* target)
{
    struct stat old_status;
    if (lstat(target, &old_status) != 0 || !S_ISREG(old_status.st_mode)) {
        const mode_t mask = umask(0);
        umask(mask);
        return fchmod(descriptor, 0666 & ~mask) == 0;
    }
    struct stat new_status;
    if (fstat(descriptor, &new_status) != 0)
        return false;
    // Owner first: a change of owner clears the set-user-ID bits.
    if ((new_status.st_uid != old_status.st_uid || new_status.st_gid != old_status.st_gid) &&
        fchown(descriptor, old_status.st_uid, old_status.st_gid) != 0)
        return false;
    return fchmod(descriptor, old_status.st_mode & 07777) == 0;
}

}  // namespace

FILE* create_file_beside(const char* target, std::string& created_path)
{
    created_path.clear();
    std::string pattern = beside_pattern(target);
    if (pattern.empty())
        return nullptr;
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        return nullptr;
    FILE* stream = take_attributes_of(descriptor, target) ? fdopen(descriptor, "wb") : nullptr;
    if (stream == nullptr) {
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

bool may_open_for_writing(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode) && access(path, W_OK) == 0;
}

bool is_same_file(FILE* stream, const char* path)
{
    struct stat open_status;
    struct stat named_status;
    const int descriptor = fileno(stream);
    return descriptor >= 0 && fstat(descriptor, &open_status) == 0 && stat(path, &named_status) == 0 &&
           open_status.st_dev == named_status.st_dev && open_status.st_ino == named_status.st_ino;
}

bool is_another_name(const char*, std::string&)
{
    return false;
}

namespace {

// The handler may only use what is safe in a signal handler: unlink, the
// default action, raise.
char removal_path[4096];
volatile sig_atomic_t removal_armed = 0;
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The private folder and how many numbered files it may hold.
char private_folder[4096];
volatile sig_atomic_t private_folder_files = 0;
volatile sig_atomic_t private_folder_armed = 0;

// Builds "<folder>/<k>" by hand: the signal handler calls it too, where
// only unlink, rmdir and plain stores are safe. False when it would not
// fit `room` bytes with its zero byte.
bool put_private_file_path(char* path, size_t room, const char* folder, int k)
{
    char digits[12];
    size_t digit_count = 0;
    do {
        digits[digit_count++] = static_cast<char>('0' + k % 10);
        k /= 10;
    } while (k > 0);
    const size_t folder_length = strlen(folder);
    if (folder_length + 1 + digit_count + 1 > room)
        return false;
    memcpy(path, folder, folder_length);
    size_t at = folder_length;
    path[at++] = '/';
    while (digit_count > 0)
        path[at++] = digits[--digit_count];
    path[at] = '\0';
    return true;
}

void remove_private_files()
{
    if (!private_folder_armed)
        return;
    private_folder_armed = 0;
    char path[sizeof private_folder + 16];
    for (int k = 0; k < private_folder_files; ++k)
        if (put_private_file_path(path, sizeof path, private_folder, k))
            unlink(path);
    rmdir(private_folder);
}

void remove_and_end(int signal_number)
{
    if (removal_armed)
        unlink(removal_path);
    removal_armed = 0;
    remove_private_files();
    ::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void install_ending_handlers()
{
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

}  // namespace

void remove_on_signal(const char* path)
{
    removal_armed = 0;
    if (strlen(path) >= sizeof removal_path)
        return;
    strcpy(removal_path, path);
    removal_armed = 1;
    install_ending_handlers();
}

std::string make_private_folder(int file_count)
{
    std::string pattern = temporary_folder() + "/orvex-XXXXXX";
    if (pattern.size() >= sizeof private_folder)
        return std::string();
    hold_ending_signals();
    const bool made = mkdtemp(pattern.data()) != nullptr;
    if (made) {
        strcpy(private_folder, pattern.c_str());
        private_folder_files = file_count;
        private_folder_armed = 1;
        install_ending_handlers();
    }
    release_ending_signals();
    return made ? pattern : std::string();
}

std::string private_file_path(const std::string& folder, int k)
{
    char path[sizeof private_folder + 16];
    if (folder.size() >= sizeof private_folder || !put_private_file_path(path, sizeof path, folder.c_str(), k))
        return std::string();
    return path;
}

void remove_private_folder()
{
    // Held: a signal in the middle would find the folder disarmed and end
    // the run with files still in it.
    hold_ending_signals();
    remove_private_files();
    release_ending_signals();
}

void forget_on_signal()
{
    removal_armed = 0;
}

namespace {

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
    sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}
