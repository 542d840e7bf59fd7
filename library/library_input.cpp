#include "library_input.h"

#include <cerrno>
#include <cstring>

#include "input_file.h"
#include "platform.h"
#include "stream_buffers.h"

namespace {

// The copy that was cut, while it is open (one library input is open at a
// time).
FILE* cut_copy = nullptr;

// Copies up to library_input_limit bytes; false when a read or a write
// fails (a copy that ends early would read as a shorter library). `cut`
// tells whether the limit was reached.
bool copy_limited(FILE* in, FILE* out, bool& cut)
{
    static char chunk[64 * 1024];
    cut = false;
    for (long long left = library_input_limit; left > 0;) {
        const size_t wanted = left < static_cast<long long>(sizeof chunk) ? static_cast<size_t>(left) : sizeof chunk;
        const size_t got = fread(chunk, 1, wanted, in);
        if (got > 0 && fwrite(chunk, 1, got, out) != got)
            return false;
        if (got < wanted) {
            if (ferror(in))
                return false;
            break;
        }
        left -= static_cast<long long>(got);
        cut = left == 0;
    }
    return fflush(out) == 0 && fseek(out, 0, SEEK_SET) == 0;
}

}  // namespace

FILE* open_library_input(const char* name)
{
    const bool standard_input = strcmp(name, "-") == 0;
    FILE* in = standard_input ? open_standard_input() : open_input_file(name);
    if (in == nullptr)
        return nullptr;
    if (!standard_input && recorded_size(in) > 0) {
        leave_library_input_unbuffered(in);
        return in;
    }
    FILE* copy = open_temporary_file();
    if (copy != nullptr)
        leave_library_input_unbuffered(copy);
    bool cut = false;
    const bool copied = copy != nullptr && copy_limited(in, copy, cut);
    if (!standard_input)
        fclose(in);
    if (!copied && copy != nullptr) {
        const int error = errno;  // the failed read's or write's reason, for the message
        fclose(copy);
        copy = nullptr;
        errno = error;
    }
    cut_copy = copied && cut ? copy : nullptr;
    return copy;
}

bool library_input_cut(FILE* stream)
{
    // The length too: a stream closed without close_library_input may leave
    // its address to another.
    return stream != nullptr && stream == cut_copy && recorded_size(stream) == library_input_limit;
}

void close_library_input(FILE* stream)
{
    if (stream == cut_copy)
        cut_copy = nullptr;
    fclose(stream);  // read only: nothing is lost if the close fails
}

bool is_library_input(FILE* stream, const char* name, const char* path)
{
    return is_same_file(stream, path) || (strcmp(name, "-") == 0 && is_same_file(stdin, path));
}
