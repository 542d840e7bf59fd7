/*
 * Gives tests scratch folders, streams with known content, whole-file reads and writes, and a
 * temporary replacement for standard input. The classes tie each resource to an object's lifetime:
 * the constructor acquires it or throws, and the destructor gives it back. The free functions
 * report failure through their return value instead, and streams they return are the caller's to
 * close.
 */
#include "test_support.h"

#include <random>
#include <stdexcept>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform.h"

PrivateFolder::PrivateFolder()
{
    std::random_device entropy;
    // Two draws make one 64-bit seed: the shift binds tighter than ^, so the first fills the upper
    // half and the second the lower.
    std::mt19937_64 random(std::uint64_t(entropy()) << 32 ^ entropy());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / ("orvex_test_" + std::to_string(random()));
        // create_directory is false when the name is taken: then another name.
        if (std::filesystem::create_directory(candidate)) {
            folder_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no private test folder could be made in " + base.string());
}

PrivateFolder::~PrivateFolder()
{
    // With an error code, a failed removal is dropped instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

FILE* stream_over(const std::vector<uint8_t>& bytes)
{
    FILE* stream = open_temporary_file();
    if (stream == nullptr)
        return nullptr;
    if ((!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) ||
        fseek(stream, 0, SEEK_SET) != 0) {
        fclose(stream);
        return nullptr;
    }
    return stream;
}

CapturedOutput::CapturedOutput() : stream_(open_temporary_file())
{
    if (stream_ == nullptr)
        throw std::runtime_error("no temporary file for the captured output");
}

CapturedOutput::~CapturedOutput() { fclose(stream_); }

std::string CapturedOutput::text() const
{
    fflush(stream_);
    const long end = ftell(stream_);
    std::string text;
    // Covers both an empty stream (0) and a failed ftell (-1), which must not become a huge size.
    if (end <= 0 || fseek(stream_, 0, SEEK_SET) != 0)
        return text;
    text.resize(size_t(end));
    text.resize(fread(&text[0], 1, text.size(), stream_));
    // Back to the end, so that output written after this call is appended and the next ftell again
    // gives the full length.
    fseek(stream_, 0, SEEK_END);
    return text;
}

std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* in = open_file(path.c_str(), "rb");
    if (in == nullptr)
        return bytes;
    uint8_t chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, in)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(in);
    return bytes;
}

bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* out = open_file(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first so that it runs even after a short write; it also flushes, so a full disk
    // may show only here.
    return fclose(out) == 0 && written;
}

int exit_status_of(int system_result)
{
#ifdef _WIN32
    return system_result;
#else
    // On Linux an exit code of 3 arrives as 768 and is returned as 3; a process ended by a signal
    // gives -1.
    return WIFEXITED(system_result) ? WEXITSTATUS(system_result) : -1;
#endif
}

FILE* refusing_stream(const std::string& path)
{
    FILE* made = fopen(path.c_str(), "wb");
    if (made == nullptr || fclose(made) != 0) return nullptr;
    FILE* stream = fopen(path.c_str(), "rb");
    if (stream == nullptr) return nullptr;
    // Without a buffer, no write can seem to succeed and fail only at a later flush.
    setvbuf(stream, nullptr, _IONBF, 0);
    if (fputc('x', stream) != EOF) {
        fclose(stream);
        return nullptr;
    }
    // The trial write set the error flag; cleared, it can only come from the caller's own writes.
    clearerr(stream);
    return stream;
}

StandardInputFrom::StandardInputFrom(const std::filesystem::path& file, Access access)
{
    std::fflush(stdin);
    saved_ = dup(0);
    const int descriptor = open(file.string().c_str(), access == WRITE_ONLY ? O_WRONLY : O_RDONLY);
    if (descriptor < 0) {
        // A constructor that throws gets no destructor call, so the saved descriptor is closed
        // here.
        close(saved_);
        throw std::runtime_error("cannot open " + file.string() + " as standard input");
    }
    dup2(descriptor, 0);
    close(descriptor);
    clearerr(stdin);
}

StandardInputFrom::~StandardInputFrom()
{
    dup2(saved_, 0);
    close(saved_);
    clearerr(stdin);
}
