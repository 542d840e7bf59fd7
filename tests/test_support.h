// Helpers of the unit tests, written so that the tests build and run on
// every system the tools do: a folder private to the test process for the
// files a test makes, and streams over bytes in memory-like temporary files
// (open_temporary_file) instead of fmemopen and open_memstream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// A new, empty folder in the system's temporary folder, under a random name,
// that no other process (another copy of the suite included) uses; removed
// with everything in it when the object goes.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return folder_; }
    // A name inside the folder, as a string for the tools' C interfaces.
    std::string file(const std::string& name) const { return (folder_ / name).string(); }

private:
    std::filesystem::path folder_;
};

// A binary stream that reads exactly `bytes` from its start; null when no
// temporary file can be made. The caller closes it.
FILE* stream_over(const std::vector<uint8_t>& bytes);

// A stream on which every write fails: the file at `path` (in the test's
// folder), made empty and opened for reading only, unbuffered so that each
// write is refused at once. Null when it cannot be made, or when it takes
// a byte after all.
FILE* refusing_stream(const std::string& path);

// Descriptor 0 on a file for as long as the object lives, as `< FILE` in a
// shell gives it; the process's own standard input comes back after. Opened
// for writing only, every read of standard input fails.
class StandardInputFrom {
public:
    enum Access { READABLE, WRITE_ONLY };
    explicit StandardInputFrom(const std::filesystem::path& file, Access access = READABLE);
    ~StandardInputFrom();
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;

private:
    int saved_;
};

// A binary stream to write to, whose bytes text() gives back.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    FILE* stream() const { return stream_; }
    // Everything written so far.
    std::string text() const;

private:
    FILE* stream_;
};

// Whole file contents, and a whole file written (false when it failed).
std::vector<uint8_t> file_bytes(const std::string& path);
bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The exit status of a command run with std::system, or -1 when it did not
// exit normally.
int exit_status_of(int system_result);
