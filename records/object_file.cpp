/*
 * Opens a path for binary reading, but turns a directory, which fopen can open, into null.
 */
#include "object_file.h"

#include <sys/stat.h>

FILE* open_object_file(const char* path)
{
    FILE* stream = fopen(path, "rb");
    struct stat status;
    if (stream != nullptr && fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode)) {
        fclose(stream);
        return nullptr;
    }
    return stream;
}
