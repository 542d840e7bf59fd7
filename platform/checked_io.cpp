#include "checked_io.h"

bool write_bytes(FILE* stream, const void* bytes, size_t count)
{
    return count == 0 || fwrite(bytes, 1, count, stream) == count;
}

bool write_zero_bytes(FILE* stream, size_t count)
{
    static const unsigned char zeros[256] = {};
    while (count > 0) {
        const size_t piece = count < sizeof zeros ? count : sizeof zeros;
        if (!write_bytes(stream, zeros, piece))
            return false;
        count -= piece;
    }
    return true;
}

bool seek_to(FILE* stream, long offset, int origin)
{
    return fseek(stream, offset, origin) == 0;
}

// A write that failed earlier leaves the stream's error flag set, even
// where the flush that follows has nothing left to write.
bool flush_stream(FILE* stream)
{
    return fflush(stream) == 0 && !ferror(stream);
}

bool close_stream(FILE* stream)
{
    const bool flushed = fflush(stream) == 0 && !ferror(stream);
    const bool closed = fclose(stream) == 0;
    return flushed && closed;
}
