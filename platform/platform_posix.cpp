// The platform layer on POSIX systems (Linux, macOS, the BSDs).
#include "platform.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "beside_name.h"
#include "signal_removal.h"

char** program_arguments(int&, char** argv)
{
    return argv;
}

void route_console_output() {}

namespace {

// Which of descriptors 0, 1 and 2 the tool was started without.
bool started_without[3] = {false, false, false};

}  // namespace

void prepare_standard_streams()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor: this one, as the ones below are open.
        const int opened = open("/dev/null", O_RDWR);
        started_without[descriptor] = true;
        if (opened >= 0 && opened != descriptor)
            close(opened);
    }
    signal(SIGPIPE, SIG_IGN);
}

std::string manual_page(const char* name, int section)
{
    return std::string(name) + "(" + std::to_string(section) + ")";
}

const char folder_separators[] = "/";

FILE* open_file(const char* path, const char* mode)
{
    return fopen(path, mode);
}

FILE* open_unfollowed(const char* path, const char* mode)
{
    const bool rewrite = mode[0] == 'r';
    const int flags = (rewrite ? O_RDWR : O_WRONLY | O_TRUNC) | O_NOFOLLOW | O_CLOEXEC;
    const int descriptor = open(path, flags);
    if (descriptor < 0)
        return nullptr;
    FILE* stream = fdopen(descriptor, rewrite ? "r+b" : "wb");
    if (stream == nullptr)
        close(descriptor);
    return stream;
}

bool unnamed_temporary_files = true;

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
    if (!unnamed_temporary_files)
        return -1;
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
    // the name is gone, so that none is left behind by one. A name that
    // cannot be removed would outlive the file: then there is none.
    if (descriptor < 0) {
        std::string pattern = folder + "/orvex-XXXXXX";
        hold_ending_signals();
        descriptor = mkstemp(pattern.data());
        if (descriptor >= 0 && unlink(pattern.c_str()) != 0) {
            close(descriptor);
            descriptor = -1;
        }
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
    if (descriptor >= 0 && descriptor <= 2 && started_without[descriptor])
        return false;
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

bool allocate_file_room(FILE* stream, long long size)
{
    if (fflush(stream) != 0)
        return false;
#if defined(_POSIX_ADVISORY_INFO) && _POSIX_ADVISORY_INFO > 0
    // Where the file system cannot allocate without writing, the C library
    // writes zero blocks past the end instead, never over a byte held.
    return size <= 0 || posix_fallocate(fileno(stream), 0, static_cast<off_t>(size)) == 0;
#else
    // Without posix_fallocate (macOS) the end is moved out: the room is
    // then taken when the bytes are written.
    struct stat status;
    if (fstat(fileno(stream), &status) != 0)
        return false;
    return status.st_size >= size || ftruncate(fileno(stream), static_cast<off_t>(size)) == 0;
#endif
}

bool truncate_file(FILE* stream, long long size)
{
    return fflush(stream) == 0 && ftruncate(fileno(stream), static_cast<off_t>(size)) == 0;
}

namespace {

// The longest name that the folder of `path` holds (0: no limit). Asked
// again only for another folder: a run writes its files into one.
size_t longest_name_in_folder_of(const std::string& path)
{
    static std::string asked_folder;
    static size_t asked_limit = 0;
    static bool asked = false;
    const size_t leaf_at = last_part_at(path);
    const std::string folder = leaf_at == 0 ? std::string(".") : path.substr(0, leaf_at);
    if (!asked || folder != asked_folder) {
        // -1 where names may be of any length, or where there is no such
        // folder (which making the file then finds).
        const long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
        asked_limit = name_max > 0 ? static_cast<size_t>(name_max) : 0;
        asked_folder = folder;
        asked = true;
    }
    return asked_limit;
}

// The permission bits of a new file, as the umask leaves them: the umask
// is read once, since reading it means setting it.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// mkstemp makes the file private (0600) and the user's own; the file it
// replaces may be neither. Without the old owner and group the rename would
// hand the file over, so then nothing is made.
bool take_attributes_of(int descriptor, const char* target)
{
    static const mode_t mode_of_new_files = new_file_mode();
    struct stat old_status;
    if (lstat(target, &old_status) != 0 || !S_ISREG(old_status.st_mode))
        return fchmod(descriptor, mode_of_new_files) == 0;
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
    std::string pattern = beside_stem(target, longest_name_in_folder_of(target), NAME_BYTES);
    if (pattern.empty())
        return nullptr;
    pattern.append(beside_random_characters, 'X');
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

bool name_fits_its_folder(const char* path)
{
    return last_part_fits(path, longest_name_in_folder_of(path), NAME_BYTES);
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

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the handler unlinks; it changes only while nothing is registered.
std::string removal_path;

// Only what is safe in a signal handler: unlink, the default action, raise.
void remove_and_end(int signal_number)
{
    remove_registered_file();
    ::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

}  // namespace

bool keep_removal_path(const char* path)
{
    removal_path = path;
    return true;
}

void remove_kept_path()
{
    unlink(removal_path.c_str());
}

void install_removal_handlers()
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

bool final_link_target(const char* path, std::string& target)
{
    // The system's own limit on links followed in one name.
    constexpr int most_links = 40;
    target = path;
    for (int followed = 0; followed < most_links; ++followed) {
        struct stat status;
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return true;
        // The links to open descriptors lead to no name that may be
        // replaced: "pipe:[N]", a terminal, a file since removed.
        if (target.compare(0, 6, "/proc/") == 0 || target.compare(0, 8, "/dev/fd/") == 0)
            break;
        std::string leads_to(static_cast<size_t>(status.st_size > 0 ? status.st_size : 4095) + 1, '\0');
        const ssize_t length = readlink(target.c_str(), leads_to.data(), leads_to.size());
        if (length <= 0 || static_cast<size_t>(length) >= leads_to.size())
            break;
        leads_to.resize(static_cast<size_t>(length));
        if (leads_to[0] == '/') {
            target = leads_to;
        } else {
            // Relative to the link's own folder.
            const size_t slash = target.rfind('/');
            target = slash == std::string::npos ? leads_to : target.substr(0, slash + 1) + leads_to;
        }
    }
    target.clear();
    return false;
}

FileLock lock_exclusively(const char* path)
{
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return no_file_lock;
    struct stat status;
    const bool lockable = fstat(descriptor, &status) == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode));
    int locked = -1;
    while (lockable && (locked = flock(descriptor, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        close(descriptor);
        return no_file_lock;
    }
    return descriptor;
}

bool lock_is_at(FileLock lock, const char* path)
{
    struct stat locked_status;
    struct stat named_status;
    return lock != no_file_lock && fstat(static_cast<int>(lock), &locked_status) == 0 &&
           stat(path, &named_status) == 0 && locked_status.st_dev == named_status.st_dev &&
           locked_status.st_ino == named_status.st_ino;
}

void unlock(FileLock lock)
{
    // Closing the descriptor gives the lock back.
    if (lock != no_file_lock)
        close(static_cast<int>(lock));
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
