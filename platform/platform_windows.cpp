// The platform layer on Windows. Names arrive as UTF-8 and every file call
// takes them as wide characters, so a non-ASCII name means the same file
// whatever code page the console or the system is set to (bytes that are
// not UTF-8 are read in the ANSI code page).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "beside_name.h"
#include "device_names.h"
#include "lower_case.h"
#include "platform.h"
#include "signal_removal.h"

namespace {

// A name as the system's wide characters: UTF-8 when its bytes are UTF-8
// (the command line's names always are); else, as from a subcommand file
// saved by a Windows editor, the bytes of the ANSI code page.
std::wstring wide_from_utf8(const char* text)
{
    UINT code_page = CP_UTF8;
    int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0) {
        code_page = CP_ACP;
        length = MultiByteToWideChar(code_page, 0, text, -1, nullptr, 0);
    }
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(code_page, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::string utf8_from_wide(const wchar_t* text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &narrow[0], length, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(length - 1));
    return narrow;
}

// A name that cannot be converted must not turn into the empty name, which
// some calls read as the current folder.
bool convertible(const char* text, const std::wstring& wide)
{
    return text[0] == '\0' || !wide.empty();
}

// Letters and digits for a new file's name: other ones in each call and
// in each process.
std::string random_characters(size_t count)
{
    static unsigned long long state = 0;
    if (state == 0) {
        LARGE_INTEGER ticks;
        QueryPerformanceCounter(&ticks);
        state = static_cast<unsigned long long>(ticks.QuadPart) * 6364136223846793005ull +
                GetCurrentProcessId() * 1442695040888963407ull + 1;
    }
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        text += letters[(state >> 33) % (sizeof letters - 1)];
    }
    return text;
}

// A stream over a handle from CreateFileW; the handle belongs to the
// stream from here on, and is closed when the stream cannot be made.
FILE* stream_from_handle(HANDLE handle, int open_flags, const char* mode)
{
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), open_flags);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* stream = _fdopen(descriptor, mode);
    if (stream == nullptr)
        _close(descriptor);
    return stream;
}

// The file that a name leads to, opened only to be asked about (links
// followed, nothing read or written); INVALID_HANDLE_VALUE when none.
HANDLE handle_to_ask(const char* path)
{
    const std::wstring wide_path = wide_from_utf8(path);
    if (!convertible(path, wide_path) || wide_path.empty())
        return INVALID_HANDLE_VALUE;
    return CreateFileW(wide_path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

namespace {

bool is_wildcard(wchar_t c) { return c == L'*' || c == L'?'; }

// One argument of the command line as the program reads it, and whether a
// wildcard in it stood inside quotes, where the user meant it as written.
struct CommandLineArgument {
    std::wstring text;
    bool quoted_wildcard;
};

// The arguments after the program's name, split as CommandLineToArgvW and
// the C library split them: white space between arguments; "..." holds
// white space; 2n backslashes before a quote are n and the quote counts,
// 2n+1 are n and a quote as written; "" inside quotes is one quote.
std::vector<CommandLineArgument> arguments_after_name(const wchar_t* line)
{
    // The program's name: up to the closing quote, or to white space.
    const wchar_t* c = line;
    if (*c == L'"') {
        ++c;
        while (*c != L'\0' && *c != L'"')
            ++c;
        if (*c == L'"')
            ++c;
    }
    while (*c != L'\0' && *c != L' ' && *c != L'\t')
        ++c;
    std::vector<CommandLineArgument> arguments;
    for (;;) {
        while (*c == L' ' || *c == L'\t')
            ++c;
        if (*c == L'\0')
            return arguments;
        CommandLineArgument argument{std::wstring(), false};
        bool in_quotes = false;
        while (*c != L'\0' && (in_quotes || (*c != L' ' && *c != L'\t'))) {
            if (*c == L'\\') {
                size_t backslashes = 0;
                while (*c == L'\\') {
                    ++backslashes;
                    ++c;
                }
                if (*c != L'"') {
                    argument.text.append(backslashes, L'\\');
                    continue;
                }
                argument.text.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument.text += L'"';
                    ++c;
                }
                continue;
            }
            if (*c == L'"') {
                if (in_quotes && c[1] == L'"') {
                    argument.text += L'"';
                    c += 2;
                } else {
                    in_quotes = !in_quotes;
                    ++c;
                }
                continue;
            }
            if (in_quotes && is_wildcard(*c))
                argument.quoted_wildcard = true;
            argument.text += *c++;
        }
        arguments.push_back(argument);
    }
}

// Where the last part of a name begins: after its last folder separator,
// or after a drive's colon ("C:*.obj").
size_t last_part_start(const std::wstring& name)
{
    const size_t separator = name.find_last_of(L"/\\");
    if (separator != std::wstring::npos)
        return separator + 1;
    return name.size() >= 2 && name[1] == L':' ? 2 : 0;
}

// A name's characters in upper case (for matching in any case), each a
// whole code point, so that ? takes a character outside the BMP whole.
std::vector<unsigned> folded_characters(std::wstring text)
{
    if (!text.empty())
        CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    std::vector<unsigned> characters;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            characters.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
        } else {
            characters.push_back(unit);
        }
    }
    return characters;
}

// * any run of characters, ? one character, anything else itself.
bool matches(const std::vector<unsigned>& name, const std::vector<unsigned>& pattern)
{
    size_t n = 0, p = 0;
    size_t star = std::string::npos, star_at = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            star_at = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++star_at;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

// The names that the pattern's last part matches as a POSIX shell matches
// them, but in any case: each long name of the folder (the system's own
// search would match the 8.3 short names too: *.obj finds uart.obj_old as
// UART~1.OBJ), one that begins with a dot only for a pattern that does,
// never . and ..; each after the pattern's folder part as written, in
// name order: their UTF-8 bytes compared as unsigned values, as the tools
// order every name. None when nothing matches, or when the folder part
// holds a wildcard itself (which is not expanded).
std::vector<std::string> names_matching(const std::wstring& pattern)
{
    std::vector<std::string> names;
    const size_t last_part_at = last_part_start(pattern);
    const std::wstring folder = pattern.substr(0, last_part_at);
    const std::wstring last_part = pattern.substr(last_part_at);
    if (last_part.empty() || folder.find_first_of(L"*?") != std::wstring::npos)
        return names;
    const std::vector<unsigned> folded_pattern = folded_characters(last_part);
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    const std::string folder_as_written = utf8_from_wide(folder.c_str());
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L".." || (name[0] == L'.' && last_part[0] != L'.'))
            continue;
        if (matches(folded_characters(name), folded_pattern))
            names.push_back(folder_as_written + utf8_from_wide(name.c_str()));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

char** program_arguments(int& argc, char** argv)
{
    // The narrow argv holds the arguments in the ANSI code page, where a
    // name outside it has already become '?'. The wide command line has
    // them whole.
    int wide_count = 0;
    const wchar_t* command_line = GetCommandLineW();
    wchar_t** wide_arguments = CommandLineToArgvW(command_line, &wide_count);
    if (wide_arguments == nullptr || wide_count != argc)
        return argv;
    // Which wildcards stood in quotes is known only from the raw command
    // line; when its reading differs from the system's (a form of quoting
    // read otherwise), no argument is expanded.
    std::vector<CommandLineArgument> read = arguments_after_name(command_line);
    bool read_alike = read.size() + 1 == static_cast<size_t>(wide_count);
    for (size_t i = 0; read_alike && i < read.size(); ++i)
        read_alike = read[i].text == wide_arguments[i + 1];
    // A Windows program gets its command line unexpanded: the wildcards
    // that a POSIX shell would expand are expanded here, in every argument
    // but the program's name, option words (anything from a '-' on, such
    // as -sub=), /? and a wildcard in quotes. A pattern that matches
    // nothing stays as written, so that the usual "can't open" follows.
    // /? as the first argument, as Windows programs have it, is --help.
    static std::vector<std::string>* texts = new std::vector<std::string>;
    for (int i = 0; i < wide_count; ++i) {
        const std::wstring wide_argument = wide_arguments[i];
        std::string argument = utf8_from_wide(wide_argument.c_str());
        const bool help_word = argument == "/?";
        if (i == 1 && help_word)
            argument = "--help";
        std::vector<std::string> matches;
        if (i > 0 && read_alike && !read[i - 1].quoted_wildcard && !help_word && argument[0] != '-' &&
            wide_argument.find_first_of(L"*?") != std::wstring::npos)
            matches = names_matching(wide_argument);
        if (matches.empty())
            texts->push_back(argument);
        else
            texts->insert(texts->end(), matches.begin(), matches.end());
    }
    LocalFree(wide_arguments);
    static std::vector<char*>* arguments = new std::vector<char*>;
    for (std::string& text : *texts)
        arguments->push_back(&text[0]);
    arguments->push_back(nullptr);
    argc = static_cast<int>(texts->size());
    return arguments->data();
}

namespace {

// Console output. The tools write UTF-8 bytes through the C library, which
// hands them to a console as they are, and the console shows them in its
// own code page (模 as three signs of code page 437). So when standard
// output or error is a console, their descriptors are given one pipe
// instead, and a thread of this process passes what arrives in it to the
// console as wide characters (WriteConsoleW), which every console shows
// right. An application manifest with the UTF-8 code page would not do:
// it leaves the console's code page as it is, and it would make the ANSI
// code page UTF-8 too, which is how a subcommand file from a Windows
// editor is read. Redirected, the bytes go where they always went.
HANDLE relay_console = INVALID_HANDLE_VALUE;
HANDLE relay_pipe = INVALID_HANDLE_VALUE;
HANDLE relay_thread = nullptr;
bool output_relayed = false;
bool error_relayed = false;

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// One line (or a full buffer of one) onto the console: UTF-8 when its bytes
// are UTF-8, else in the ANSI code page, as names are read (wide_from_utf8).
void write_to_console(const char* bytes, size_t count)
{
    static wchar_t wide[4096];
    if (count == 0)
        return;
    const int length = static_cast<int>(count);
    UINT code_page = CP_UTF8;
    int wide_length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, length, wide, 4096);
    if (wide_length <= 0) {
        code_page = CP_ACP;
        wide_length = MultiByteToWideChar(code_page, 0, bytes, length, wide, 4096);
    }
    // A console that can no longer be written to (its window closed) ends
    // the process soon itself; the pipe is read on all the same.
    for (int written_so_far = 0; written_so_far < wide_length;) {
        DWORD written = 0;
        if (!WriteConsoleW(relay_console, wide + written_so_far, static_cast<DWORD>(wide_length - written_so_far),
                           &written, nullptr) ||
            written == 0)
            return;
        written_so_far += static_cast<int>(written);
    }
}

// Whole lines, so that each is judged UTF-8 or not as a whole; a line too
// long for the buffer is cut before a character, never inside one.
DWORD WINAPI relay_to_console(void*)
{
    static char line[4096];
    static char chunk[4096];
    size_t fill = 0;
    DWORD got = 0;
    while (ReadFile(relay_pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        for (DWORD i = 0; i < got; ++i) {
            line[fill++] = chunk[i];
            if (chunk[i] == '\n') {
                write_to_console(line, fill);
                fill = 0;
            } else if (fill == sizeof line) {
                size_t cut = fill - 1;
                while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                    --cut;
                if (cut == 0)
                    cut = fill;
                write_to_console(line, cut);
                memmove(line, line + cut, fill - cut);
                fill -= cut;
            }
        }
    }
    write_to_console(line, fill);
    return 0;
}

// At the exit: what the streams hold goes into the pipe, the pipe is
// closed, and the thread is waited for until the console has it all.
void finish_console_relay()
{
    fflush(stdout);
    fflush(stderr);
    if (output_relayed)
        _close(1);
    if (error_relayed)
        _close(2);
    WaitForSingleObject(relay_thread, INFINITE);
}

}  // namespace

void route_console_output()
{
    // Standard error is never buffered, as C wants it and as it is on
    // POSIX systems; this C library would buffer it to a file or a pipe
    // until the end, so that 2>&1 put every message after the report.
    setvbuf(stderr, nullptr, _IONBF, 0);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    const bool output_to_console = is_console(output);
    const bool error_to_console = is_console(error);
    if (relay_thread != nullptr || (!output_to_console && !error_to_console))
        return;
    // A copy of the console's handle: giving the descriptors the pipe
    // closes the handles that they had.
    const HANDLE console = output_to_console ? output : error;
    HANDLE pipe_write = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), console, GetCurrentProcess(), &relay_console, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return;
    if (!CreatePipe(&relay_pipe, &pipe_write, nullptr, 0)) {
        CloseHandle(relay_console);
        return;
    }
    // One pipe for both streams keeps their lines in the order written.
    // Text mode, as the console's descriptors had: LF still becomes CR LF.
    const int pipe_descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(pipe_write), _O_WRONLY | _O_TEXT);
    relay_thread = pipe_descriptor < 0 ? nullptr : CreateThread(nullptr, 0, relay_to_console, nullptr, 0, nullptr);
    if (relay_thread == nullptr) {
        if (pipe_descriptor >= 0)
            _close(pipe_descriptor);
        else
            CloseHandle(pipe_write);
        CloseHandle(relay_pipe);
        CloseHandle(relay_console);
        return;
    }
    fflush(stdout);
    fflush(stderr);
    // Both descriptors may hold one handle: closed once, before any new
    // handle can take its value, so that the second close cannot hit the
    // pipe.
    if (output_to_console && error_to_console && _get_osfhandle(1) == _get_osfhandle(2))
        _close(2);
    output_relayed = output_to_console && _dup2(pipe_descriptor, 1) == 0;
    error_relayed = error_to_console && _dup2(pipe_descriptor, 2) == 0;
    _close(pipe_descriptor);
    // The C library buffers a stream that is no console until its end; to
    // the console every write still goes at once, as it did (a tool may
    // give standard output a buffer of its own after this).
    if (output_relayed)
        setvbuf(stdout, nullptr, _IONBF, 0);
    atexit(finish_console_relay);
}

namespace {
void install_console_handler();
}  // namespace

void prepare_standard_streams()
{
    // A program started without a standard stream has no descriptor for
    // it at all (fileno -2), which no file of the tool's can take; Windows
    // has no SIGPIPE. Ctrl+C ends every run through the handler below,
    // with the status of Ctrl+C, whenever it comes.
    install_console_handler();
}

std::string manual_page(const char* name, int section)
{
    // In the folder doc beside the executable, not in the current folder.
    std::wstring executable(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &executable[0], static_cast<DWORD>(executable.size()));
        if (length == 0) {
            executable.clear();
            break;
        }
        if (length < executable.size()) {
            executable.resize(length);
            break;
        }
        executable.resize(executable.size() * 2);
    }
    if (executable.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        executable.replace(0, 8, L"\\\\");
    else if (executable.compare(0, 4, L"\\\\?\\") == 0)
        executable.erase(0, 4);
    const size_t separator = executable.find_last_of(L"\\/");
    const std::string folder =
        separator == std::wstring::npos ? std::string() : utf8_from_wide(executable.substr(0, separator + 1).c_str());
    return folder + "doc\\" + name + "." + std::to_string(section) + ".txt";
}

const char folder_separators[] = "/\\:";

namespace {

// The errno value of a failed system call, for the messages that give the
// system's reason: the C library's words for the usual cases.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    default: return 0;
    }
}

}  // namespace

FILE* open_file(const char* path, const char* mode)
{
    const std::wstring wide_path = wide_from_utf8(path);
    if (!convertible(path, wide_path) || wide_path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // CreateFileW rather than _wfopen, for the share mode: with removal
    // shared, a signal can remove a file that the run still has open.
    const bool update = strchr(mode, '+') != nullptr;
    DWORD access = GENERIC_READ;
    DWORD creation = OPEN_EXISTING;
    int open_flags = update ? _O_RDWR : _O_RDONLY;
    switch (mode[0]) {
    case 'r': access = update ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ; break;
    case 'w':
        access = update ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
        creation = strchr(mode, 'x') != nullptr ? CREATE_NEW : CREATE_ALWAYS;
        open_flags = update ? _O_RDWR : _O_WRONLY;
        break;
    case 'a':
        access = update ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
        creation = OPEN_ALWAYS;
        open_flags = (update ? _O_RDWR : _O_WRONLY) | _O_APPEND;
        break;
    default: return nullptr;
    }
    open_flags |= strchr(mode, 'b') != nullptr ? _O_BINARY : _O_TEXT;
    // For reading, a folder opens as it does on POSIX systems (and then
    // reads nothing): the callers tell it apart with is_directory_stream,
    // or see a failed read, the same way on every system.
    const DWORD flags = access == GENERIC_READ ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL;
    const HANDLE handle = CreateFileW(wide_path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, creation, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return nullptr;
    }
    // fdopen knows no 'x'.
    std::string stream_mode;
    for (const char* c = mode; *c != '\0'; ++c)
        if (*c != 'x')
            stream_mode += *c;
    return stream_from_handle(handle, open_flags, stream_mode.c_str());
}

namespace {

// A variable of the environment; empty when it is not set.
std::wstring environment_value(const wchar_t* name)
{
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed <= 1)
        return std::wstring();
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, &value[0], needed);
    value.resize(length < needed ? length : 0);
    return value;
}

// The user's temporary folder, found as GetTempPathW finds it (TMP, TEMP,
// the user's profile, the Windows folder; made absolute; with a closing
// backslash), but without its limit of MAX_PATH characters, past which it
// finds nothing. Empty when none is found.
std::wstring temporary_folder()
{
    std::wstring folder;
    for (const wchar_t* name : {L"TMP", L"TEMP", L"USERPROFILE"}) {
        folder = environment_value(name);
        if (!folder.empty())
            break;
    }
    if (folder.empty()) {
        wchar_t windows_folder[MAX_PATH + 1];
        const UINT length = GetWindowsDirectoryW(windows_folder, MAX_PATH + 1);
        if (length == 0 || length > MAX_PATH)
            return std::wstring();
        folder.assign(windows_folder, length);
    }
    const DWORD needed = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::wstring();
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(folder.c_str(), needed, &full[0], nullptr);
    if (length == 0 || length >= needed)
        return std::wstring();
    full.resize(length);
    if (full.back() != L'\\')
        full += L'\\';
    return full;
}

}  // namespace

FILE* open_unfollowed(const char* path, const char* mode)
{
    // A link at the name is refused; one made in the moment between this
    // look and the open is followed, which on Windows takes a privilege.
    if (path_info(path).kind == PATH_LINK)
        return nullptr;
    return open_file(path, mode);
}

// Windows files always have a name; they are removed when closed.
bool unnamed_temporary_files = true;

FILE* open_temporary_file()
{
    // tmpfile() would put the file in the root of the current drive, which
    // an ordinary user may not write: the user's temporary folder instead,
    // however long its name (the manifest makes the program long-path
    // aware).
    const std::wstring folder = temporary_folder();
    if (folder.empty())
        return nullptr;
    // Made and marked for removal in one step, so that no empty file is
    // left behind even when the process is killed; removed when its last
    // handle closes, at the latest when the process ends.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "orv" + random_characters(beside_random_characters) + ".tmp";
        const std::wstring path = folder + std::wstring(name.begin(), name.end());
        const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return stream_from_handle(handle, _O_RDWR | _O_BINARY, "w+b");
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return nullptr;
    }
    return nullptr;
}

void set_binary_mode(FILE* stream)
{
    _setmode(_fileno(stream), _O_BINARY);
}

PathInfo path_info(const char* path)
{
    const std::wstring wide_path = wide_from_utf8(path);
    if (!convertible(path, wide_path))
        return {PATH_ABSENT, 0};
    // Open the name itself, not what a link or junction points to, only to
    // ask what it is (no read or write access).
    const HANDLE handle =
        CreateFileW(wide_path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Something that cannot even be opened to be asked (held by another
        // program without sharing, say) counts as other: nothing removes it.
        const DWORD attributes = GetFileAttributesW(wide_path.c_str());
        return {attributes == INVALID_FILE_ATTRIBUTES ? PATH_ABSENT : PATH_OTHER, 0};
    }
    PathInfo info{PATH_OTHER, 0};
    BY_HANDLE_FILE_INFORMATION file_information;
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &file_information)) {
        if (file_information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            info = {PATH_LINK, 0};
        else if (file_information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            info = {PATH_DIRECTORY, 0};
        else
            info = {PATH_REGULAR, file_information.nNumberOfLinks};
    }
    CloseHandle(handle);
    return info;
}

bool leads_to_regular_file(const char* path)
{
    // Opened with no access at all, to be asked only: links are followed,
    // nothing is read, and a device or pipe is not waited on.
    const HANDLE handle = handle_to_ask(path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION file_information;
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK &&
                         GetFileInformationByHandle(handle, &file_information) &&
                         (file_information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(handle);
    return regular;
}

bool is_reserved_device_path(const char* path)
{
    // The last part: after the last folder separator, or after a drive's
    // colon ("C:aux").
    const char* last_part = path;
    for (const char* c = path; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\' || (*c == ':' && c == path + 1))
            last_part = c + 1;
    const size_t length = strlen(last_part);
    const bool null_device = length == 3 && lower_case_of(last_part[0]) == 'n' && lower_case_of(last_part[1]) == 'u' &&
                             lower_case_of(last_part[2]) == 'l';
    return !null_device && is_device_file_name(last_part, length);
}

bool is_directory_stream(FILE* stream)
{
    const int descriptor = _fileno(stream);
    if (descriptor < 0)
        return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    BY_HANDLE_FILE_INFORMATION file_information;
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, &file_information) &&
           (file_information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_terminal(FILE* stream)
{
    // Not _isatty: it is true for every character device, NUL among them.
    const int descriptor = _fileno(stream);
    if (descriptor < 0)
        return false;
    // A console's stream relayed through the pipe still ends on the console.
    if ((descriptor == 1 && output_relayed) || (descriptor == 2 && error_relayed))
        return true;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool has_open_file(FILE* stream)
{
    const int descriptor = _fileno(stream);
    return descriptor >= 0 && reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)) != INVALID_HANDLE_VALUE;
}

long long recorded_size(FILE* stream)
{
    // 64-bit on purpose: the default struct stat of MinGW has a 32-bit
    // st_size, which shows a 3 GiB file with a wrong size.
    struct _stati64 status;
    const int descriptor = _fileno(stream);
    if (descriptor < 0 || _fstati64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)
        return 0;
    return static_cast<long long>(status.st_size);
}

namespace {

// The handle behind a stream; INVALID_HANDLE_VALUE when it has none.
HANDLE stream_handle(FILE* stream)
{
    const int descriptor = _fileno(stream);
    return descriptor < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// Sets the end of the open file at `size`. The file pointer goes back where
// it was, since the C library reads and writes on from there.
bool set_end_of_file(HANDLE handle, long long size)
{
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER position;
    if (size < 0 || !SetFilePointerEx(handle, zero, &position, FILE_CURRENT))
        return false;
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool ended = SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
    return SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) && ended;
}

}  // namespace

bool allocate_file_room(FILE* stream, long long size)
{
    if (fflush(stream) != 0)
        return false;
    if (size <= 0)
        return true;
    const HANDLE handle = stream_handle(stream);
    LARGE_INTEGER length;
    if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &length))
        return false;
    // An end moved out takes its clusters on the volume at once, and what
    // lies past the old end reads as zeros that are never written. A file
    // that is long enough keeps its length and every byte.
    return length.QuadPart >= size || set_end_of_file(handle, size);
}

bool truncate_file(FILE* stream, long long size)
{
    if (fflush(stream) != 0)
        return false;
    const HANDLE handle = stream_handle(stream);
    return handle != INVALID_HANDLE_VALUE && set_end_of_file(handle, size);
}

namespace {

// The longest name that a folder holds, in UTF-16 units (NTFS, FAT's long
// names, and what Wine's unix folders take).
constexpr size_t longest_name = 255;

}  // namespace

FILE* create_file_beside(const char* target, std::string& created_path)
{
    created_path.clear();
    const std::string stem = beside_stem(target, longest_name, NAME_UTF16_UNITS);
    if (stem.empty())
        return nullptr;
    // Windows has no permission bits: the new file takes the folder's
    // inherited access rules, as any new file there does.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + random_characters(beside_random_characters);
        const std::wstring wide_name = wide_from_utf8(name.c_str());
        if (wide_name.empty())
            return nullptr;
        // Shared for removal, so that a signal can remove the file and
        // replace_file can move it while the stream is still open.
        const HANDLE handle =
            CreateFileW(wide_name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return nullptr;
        }
        FILE* stream = stream_from_handle(handle, _O_WRONLY | _O_BINARY, "wb");
        if (stream == nullptr) {
            DeleteFileW(wide_name.c_str());
            return nullptr;
        }
        created_path = name;
        return stream;
    }
    return nullptr;
}

bool name_fits_its_folder(const char* path)
{
    // NTFS and FAT's long names, and Wine's folders, hold a last part of at
    // most longest_name UTF-16 units.
    const std::string target = path;
    if (!last_part_fits(target, longest_name, NAME_UTF16_UNITS))
        return false;
    // A colon after the drive's names a stream of another file
    // (x.lib:stream, ab:c.lib: stream c.lib of the file ab), never a file.
    size_t part = target.find_last_of("/\\");
    part = part == std::string::npos ? 0 : part + 1;
    const bool drive = part == 0 && target.size() >= 2 && target[1] == ':' &&
                       ((target[0] >= 'A' && target[0] <= 'Z') || (target[0] >= 'a' && target[0] <= 'z'));
    return target.find(':', drive ? 2 : part) == std::string::npos;
}

bool replace_file(const char* from, const char* to)
{
    const std::wstring wide_from = wide_from_utf8(from);
    const std::wstring wide_to = wide_from_utf8(to);
    if (!convertible(from, wide_from) || !convertible(to, wide_to))
        return false;
    // A link at `to` is replaced itself; the move is flushed before it
    // counts as done.
    return MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool remove_file(const char* path)
{
    const std::wstring wide_path = wide_from_utf8(path);
    if (!convertible(path, wide_path))
        return false;
    return DeleteFileW(wide_path.c_str()) != 0;
}

bool may_open_for_writing(const char* path)
{
    const std::wstring wide_path = wide_from_utf8(path);
    if (!convertible(path, wide_path) || wide_path.empty())
        return false;
    // A read-only file, a folder or a file that another program holds
    // without sharing its writing all refuse this open.
    const HANDLE handle = CreateFileW(wide_path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return regular;
}

bool is_same_file(FILE* stream, const char* path)
{
    const HANDLE named_handle = handle_to_ask(path);
    if (named_handle == INVALID_HANDLE_VALUE)
        return false;
    const int descriptor = _fileno(stream);
    BY_HANDLE_FILE_INFORMATION open_information;
    BY_HANDLE_FILE_INFORMATION named_information;
    const bool same =
        descriptor >= 0 &&
        GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), &open_information) &&
        GetFileInformationByHandle(named_handle, &named_information) &&
        open_information.dwVolumeSerialNumber == named_information.dwVolumeSerialNumber &&
        open_information.nFileIndexHigh == named_information.nFileIndexHigh &&
        open_information.nFileIndexLow == named_information.nFileIndexLow;
    CloseHandle(named_handle);
    return same;
}

bool is_another_name(const char* path, std::string& real_name)
{
    const std::wstring wide_path = wide_from_utf8(path);
    // With a wildcard the search would be for a pattern, not this name.
    if (!convertible(path, wide_path) || wide_path.empty() || wide_path.find_first_of(L"*?") != std::wstring::npos)
        return false;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide_path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    const size_t separator = wide_path.find_last_of(L"/\\:");
    const std::wstring asked = wide_path.substr(separator == std::wstring::npos ? 0 : separator + 1);
    if (_wcsicmp(asked.c_str(), found.cFileName) == 0)
        return false;
    real_name = utf8_from_wide(found.cFileName);
    return true;
}

namespace {

// What the handlers remove; it changes only while nothing is registered.
std::wstring removal_path;
// Locked from hold_ending_signals to release_ending_signals; a console
// event in between waits for it in the handler's thread.
SRWLOCK ending_signals_hold = SRWLOCK_INIT;
bool console_handler_installed = false;

// Ctrl+C, Ctrl+Break, a closed console window, log-off and shut-down. The
// handler runs on a thread of its own while the run goes on. It takes the
// hold of hold_ending_signals, so that no file is made and registered
// while it removes the registered one, and ends the process itself while
// it holds it, with the status that the system gives a process ended by
// Ctrl+C: were it to let go first, the run could make its next file in
// between and leave it behind.
BOOL WINAPI remove_on_console_event(DWORD)
{
    AcquireSRWLockExclusive(&ending_signals_hold);
    remove_registered_file();
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    for (;;)
        Sleep(INFINITE);
}

void install_console_handler()
{
    if (!console_handler_installed)
        console_handler_installed = SetConsoleCtrlHandler(remove_on_console_event, TRUE) != 0;
}

// SIGTERM as raise() sends it: Windows itself sends no signal to a console
// program, its Ctrl events come through the handler above. (SIGINT stays
// with that handler: the C library's own SIGINT handling would answer
// Ctrl+C before it and end the process with status 3.)
void remove_and_end(int signal_number)
{
    remove_registered_file();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

}  // namespace

bool keep_removal_path(const char* path)
{
    removal_path = wide_from_utf8(path);
    return !removal_path.empty();
}

void remove_kept_path()
{
    DeleteFileW(removal_path.c_str());
}

void install_removal_handlers()
{
    install_console_handler();
    signal(SIGTERM, remove_and_end);
}

namespace {

// The name of the file that an open handle is on, as the system found it
// when it opened the name (every link on the way followed), with a drive
// letter or as \\server\share; empty when it has none.
std::wstring final_path_of(HANDLE handle)
{
    constexpr DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::wstring path;
    DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, flags);
    // The name may change between the two calls: then its length is asked
    // again.
    for (int attempt = 0; attempt < 3 && needed > 0; ++attempt) {
        path.assign(needed, L'\0');
        const DWORD length = GetFinalPathNameByHandleW(handle, &path[0], needed, flags);
        if (length < needed) {
            path.resize(length);
            break;
        }
        path.clear();
        needed = length;
    }
    // The \\?\ form is not how a user writes a name; the program is long-path
    // aware without it.
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        path.replace(0, 8, L"\\\\");
    else if (path.compare(0, 4, L"\\\\?\\") == 0)
        path.erase(0, 4);
    return path;
}

// The lock of a library is a named mutex of the session, not a lock on
// the file: Windows cannot replace a file that a handle holds open, and
// the library is replaced while the lock is held. The mutex's name comes
// from the full path, case folded; the system gives it back when a run
// ends in any way.
std::wstring lock_name(const char* path)
{
    const std::wstring wide_path = wide_from_utf8(path);
    if (!convertible(path, wide_path) || wide_path.empty())
        return std::wstring();
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(wide_path.c_str(), sizeof full / sizeof full[0], full, nullptr);
    if (length == 0 || length >= sizeof full / sizeof full[0])
        return std::wstring();
    CharLowerBuffW(full, length);
    // A 64-bit hash of the path: a mutex's name may hold no backslash.
    unsigned long long hash = 14695981039346656037ull;
    for (DWORD i = 0; i < length; ++i) {
        const wchar_t c = full[i] == L'/' ? L'\\' : full[i];
        hash = (hash ^ static_cast<unsigned long long>(c)) * 1099511628211ull;
    }
    wchar_t name[64];
    swprintf(name, sizeof name / sizeof name[0], L"Local\\orvex-library-%016llx", hash);
    return name;
}

HANDLE lock_handle(FileLock lock)
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(lock));
}

}  // namespace

bool final_link_target(const char* path, std::string& target)
{
    target.clear();
    if (path_info(path).kind != PATH_LINK) {
        target = path;
        return true;
    }
    // Opening the name follows the whole chain; a chain too long, or a link
    // that leads to nothing, cannot be opened, and then its end is not known.
    const HANDLE handle = handle_to_ask(path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring final_path = final_path_of(handle);
    CloseHandle(handle);
    if (final_path.empty())
        return false;
    target = utf8_from_wide(final_path.c_str());
    return !target.empty();
}

FileLock lock_exclusively(const char* path)
{
    const std::wstring name = lock_name(path);
    if (name.empty())
        return no_file_lock;
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr)
        return no_file_lock;
    // A run that ended while it held the mutex leaves it abandoned: taken.
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return no_file_lock;
    }
    return static_cast<FileLock>(reinterpret_cast<intptr_t>(mutex));
}

bool lock_is_at(FileLock lock, const char* path)
{
    // The mutex is the name's: whoever replaced the file held it meanwhile.
    (void)path;
    return lock != no_file_lock;
}

void unlock(FileLock lock)
{
    if (lock == no_file_lock)
        return;
    ReleaseMutex(lock_handle(lock));
    CloseHandle(lock_handle(lock));
}

void hold_ending_signals()
{
    // Installed first: an event during the hold must wait in this handler,
    // not end the process at once through the system's.
    install_console_handler();
    AcquireSRWLockExclusive(&ending_signals_hold);
}

void release_ending_signals()
{
    ReleaseSRWLockExclusive(&ending_signals_hold);
}
