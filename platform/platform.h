// The platform layer: every call of the operating system's own interface
// that the tools need lives behind these functions, in platform_posix.cpp
// and platform_windows.cpp; nothing else in the tools asks which system it
// runs on. File names are bytes as the user gave them (UTF-8 on Windows).
#pragma once

#include <cstdio>
#include <string>

// The program's arguments as the tools read them: argv itself on POSIX,
// where the shell has expanded the wildcards. On Windows the command
// line's wide-character arguments converted to UTF-8, so that a non-ASCII
// file name survives, with * and ? expanded to the matching names in name
// order as a POSIX shell matches them (long names only, a leading dot only
// by a dot; not in the program's name, an argument that begins with '-',
// /? nor a wildcard in quotes), and a first argument /? read as --help;
// argc becomes their count. Valid for the whole run.
char** program_arguments(int& argc, char** argv);

// Called once, first thing in a tool's run, before any output or setvbuf
// of a standard stream. On Windows, when standard output or error is a
// console, the UTF-8 text written to it is shown there as the characters
// it spells, not in the console's code page; to a file or a pipe the bytes
// stay as they are, and standard error is unbuffered there too, as on
// POSIX systems. Nothing on POSIX systems, whose terminals take UTF-8 as
// it is.
void route_console_output();

// Called once, first thing in a tool's run, before any file is opened. A
// standard stream that the tool was started without (descriptor 0, 1 or 2
// closed) is opened on the null device, so that no file of the tool's can
// take its descriptor and receive a report or be taken for the input;
// has_open_file still says it has none. On POSIX systems a write to a pipe
// whose reader is gone fails (EPIPE) instead of ending the process, so
// that the run cleans up and reports it. On Windows Ctrl+C and the other
// console events end every run from here on with the status of Ctrl+C.
void prepare_standard_streams();

// How a tool's help names one of its manual pages: "orvex(1)" where they
// are installed for man; on Windows, whose zip holds them as text in the
// folder doc beside the executables, that folder's whole name
// ("C:\\tools\\doc\\orvex.1.txt").
std::string manual_page(const char* name, int section);

// The console width that a tool's help is laid out for on Windows, whose
// console shows a longer line broken anywhere (80); 0 elsewhere, where
// the help stays as written.
#ifdef _WIN32
constexpr int help_columns = 80;
#else
constexpr int help_columns = 0;
#endif

// The characters that end a folder's part of a path: "/" on POSIX
// systems; "/", "\\" and the drive's ":" on Windows.
extern const char folder_separators[];

// fopen under a name that may hold any bytes (UTF-8 on Windows).
FILE* open_file(const char* path, const char* mode);

// An existing file opened for writing without following a symbolic link
// at its last part: "r+b" (read and write, nothing emptied) or "wb" (for a
// device or a pipe: written from its start). Null when it cannot be
// opened, or when a link stands there (on POSIX systems the open itself
// refuses it, so that a link put there a moment before is never
// followed).
FILE* open_unfollowed(const char* path, const char* mode);

// An anonymous temporary file, open for reading and writing in binary mode,
// in the user's temporary folder, removed when it is closed or at the latest
// when the process ends; null when none can be made.
FILE* open_temporary_file();

// True while open_temporary_file may make a file with no name at all
// where the system can (Linux); tests turn it off to take the way of the
// other systems, a name removed at once.
extern bool unnamed_temporary_files;

// No byte of the stream is translated from here on (standard input and
// output are text streams on Windows). Does nothing where there is no
// difference.
void set_binary_mode(FILE* stream);

// What stands at a name, the name itself: a symbolic link is not followed.
enum PathKind {
    PATH_ABSENT,     // nothing (or nothing that can be looked at)
    PATH_REGULAR,    // a plain file
    PATH_DIRECTORY,  // a folder
    PATH_LINK,       // a symbolic link (or a Windows reparse point)
    PATH_OTHER,      // a device, a pipe, a socket
};
struct PathInfo {
    PathKind kind;
    unsigned long long link_count;  // hard links of a PATH_REGULAR file, else 0
};
PathInfo path_info(const char* path);

// True when the name leads to a regular file, through a symbolic link or a
// chain of them too. Nothing is opened: a pipe at the name is never blocked on.
bool leads_to_regular_file(const char* path);

// True when no file can be made at the path because the system takes its
// last part for a device (device_names.h): on Windows "aux", "nul.lib" or
// C:\out\com1.lib, but never NUL itself, the null device, which may be
// named on purpose as /dev/null is elsewhere. False on POSIX systems.
bool is_reserved_device_path(const char* path);

// True when the open stream is a folder.
bool is_directory_stream(FILE* stream);

// True when the stream is a terminal (on Windows, a console); false for a
// file, a pipe, a device such as /dev/null or NUL, and a stream in memory.
bool is_terminal(FILE* stream);

// True when the stream has an open file behind it: a standard stream may
// have none (a closed descriptor, a program started without one; see
// prepare_standard_streams).
bool has_open_file(FILE* stream);

// The size that the file system records for the open stream: 0 for what
// records none (a device, a pipe, a stream in memory). 64-bit everywhere.
long long recorded_size(FILE* stream);

// Gives the open file room for `size` bytes, allocated by the file system,
// without changing a byte that it holds; its length becomes at least
// `size`. False where the file system has no such room or the file may not
// grow so large.
bool allocate_file_room(FILE* stream, long long size);

// Cuts the open file to `size` bytes after its buffered bytes are written.
bool truncate_file(FILE* stream, long long size);

// A new, empty file in the folder of `target`, open for binary writing,
// named "<target>.orvex-<random>" so that a user who finds one left over
// knows where it came from; when that would be longer than a name may be
// there, the last part of `target` is shortened to make room. It gets the
// permission bits, owner and group of `target` when that is a regular
// file (on POSIX systems), else those of any new file. Null when it cannot
// be made, when `target` names no file (it is empty or ends in a folder
// separator), or when the new file cannot get the old one's owner and
// group; created_path then holds nothing.
FILE* create_file_beside(const char* target, std::string& created_path);

// False when the last part of `path` is longer than its folder's file
// system lets a name be, so that no file can ever stand there (on Windows
// also when it holds a colon after the drive's: x.lib:stream names a
// stream of x.lib); true where that cannot be known.
bool name_fits_its_folder(const char* path);

// Puts the file `from` in the place of `to` in one step: whoever opens `to`
// sees either the old file or the new one. `to` may exist (a link there is
// replaced, not followed). False when it failed; both names then stay.
bool replace_file(const char* from, const char* to);

// Removes a file (never a folder); false when it failed.
bool remove_file(const char* path);

// True when the name leads to a regular file that could be opened for
// writing now; nothing is changed.
bool may_open_for_writing(const char* path);

// True when the name leads, through links too, to the very file that the
// stream is open on: the same device and inode on POSIX systems, the same
// volume and file index on Windows.
bool is_same_file(FILE* stream, const char* path);

// True when a file stands at the name under a real name that differs from
// the name's last part other than by the case of letters: on Windows an
// 8.3 short name, such as VERY~BEX.OBJ for verylongname_blink.obj. The real
// name is then in real_name. Always false where a file has one spelling.
bool is_another_name(const char* path, std::string& real_name);

// Until forget_on_signal: if the process is interrupted or told to end
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT where the system has them), the file
// `path` is removed and the process ends as that signal ends it. One path
// at a time, of any length; the path is copied. False, with nothing
// registered, for a path that the system cannot name (on Windows one
// that does not convert to wide characters).
bool remove_on_signal(const char* path);
void forget_on_signal();

// Where a symbolic link at `path`, or a chain of them, ends: the path of
// the last link's target, which is no link itself and may not exist. The
// folders on the way are left to the system. False when the chain is too
// long or passes through a link that names no path of its own (the links
// to open descriptors, such as /dev/stdout and /dev/fd/N; on Windows also
// a link that leads nowhere); `target` is then empty.
bool final_link_target(const char* path, std::string& target);

// An exclusive advisory lock on a regular file or a folder, waited for.
// Advisory: it keeps out only the runs that ask for it too.
using FileLock = long long;
constexpr FileLock no_file_lock = -1;
// Opens the file or folder at `path` (links followed) and waits until it
// holds the lock; no_file_lock when it cannot be opened or its file system
// keeps no locks.
FileLock lock_exclusively(const char* path);
// True when `path` leads, through links too, to the very file or folder
// that the lock is on.
bool lock_is_at(FileLock lock, const char* path);
// Gives the lock back and closes what it held; nothing for no_file_lock.
void unlock(FileLock lock);

// From hold_ending_signals to release_ending_signals, an interrupt or a
// termination signal waits and takes effect at the release: a file made
// and given to remove_on_signal in between is never left behind by one.
// Calls do not nest.
void hold_ending_signals();
void release_ending_signals();
