#include "module_copy.h"

#include "checked_io.h"
#include "library_layout.h"
#include "library_reader.h"

namespace {

// One module's bytes pass through in pieces of this size: a read and a
// write call each, and large writes pass the output's stdio buffer by.
constexpr size_t copy_chunk_size = 64 * 1024;

}  // namespace

bool copy_module_object(FILE* library_stream, const Library& library, size_t module, FILE* out)
{
    const long long from = static_cast<long long>(library.modules[module].first_page) * page_size;
    const long long to = library.modules[module].object_end;
    if (fseek(library_stream, static_cast<long>(from), SEEK_SET) != 0)
        return false;
    static char chunk[copy_chunk_size];
    for (long long left = to - from; left > 0;) {
        const size_t wanted = left < static_cast<long long>(sizeof chunk) ? static_cast<size_t>(left) : sizeof chunk;
        if (fread(chunk, 1, wanted, library_stream) != wanted || !write_bytes(out, chunk, wanted))
            return false;
        left -= static_cast<long long>(wanted);
    }
    return true;
}
