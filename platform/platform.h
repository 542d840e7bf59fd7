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
// order (not in the program's name, nor in an argument that begins with
// '-'); argc becomes their count. Valid for the whole run.
char** program_arguments(int& argc, char** argv);

// Called once, first thing in a tool's run, before any output or setvbuf
// of a standard stream. On Windows, when standard output or error is a
// console, the UTF-8 text written to it is shown there as the characters
// it spells, not in the console's code page; to a file or a pipe the bytes
// stay as they are, and standard error is unbuffered there too, as on
// POSIX systems. Nothing on POSIX systems, whose terminals take UTF-8 as
// it is.
void route_console_output();

// How a tool's help names one of its manual pages: "orvex(1)" where they
// are installed for man; on Windows, whose zip holds them as text in the
// folder doc beside the executables, "doc\\orvex.1.txt".
std::string manual_page(const char* name, int section);

// fopen under a name that may hold any bytes (UTF-8 on Windows).
FILE* open_file(const char* path, const char* mode);

// An anonymous temporary file, open for reading and writing in binary mode,
// in the user's temporary folder, removed when it is closed or at the latest
// when the process ends; null when none can be made.
FILE* open_temporary_file();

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

// True when the stream has an open file behind it: standard input may have
// none (a closed descriptor, a program started without one).
bool has_open_file(FILE* stream);

// The size that the file system records for the open stream: 0 for what
// records none (a device, a pipe, a stream in memory). 64-bit everywhere.
long long recorded_size(FILE* stream);

// True when the file system gives the open file room for its first `size`
// bytes, taken as writing them would take it; false where there is no such
// room or the file may not grow so large. What the file reads as afterwards
// is no part of it: the file is for the room only.
bool reserve_file_space(FILE* stream, long long size);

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
// (SIGINT, SIGTERM, SIGHUP where the system has them), the file `path` is
// removed and the process ends as that signal ends it. One path at a time;
// the path is copied.
void remove_on_signal(const char* path);
void forget_on_signal();

// A new folder that only the user may enter, in the user's temporary
// folder, for up to `file_count` files of this run named by
// private_file_path; its path, empty when none can be made. Until
// remove_private_folder, an ending signal (as for remove_on_signal)
// removes those files and the folder. One folder at a time.
std::string make_private_folder(int file_count);
// The name of file k (from 0) in the folder: the number, in the folder.
std::string private_file_path(const std::string& folder, int k);
// Removes the files named by private_file_path and the folder made last,
// and forgets it for the signals; nothing when there is none.
void remove_private_folder();

// From hold_ending_signals to release_ending_signals, an interrupt or a
// termination signal waits and takes effect at the release: a file made
// and given to remove_on_signal in between is never left behind by one.
// Calls do not nest.
void hold_ending_signals();
void release_ending_signals();
