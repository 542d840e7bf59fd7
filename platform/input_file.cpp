/*
 * Opens binary input by name or from stdin, and refuses folders with null.
 */
#include "input_file.h"

#include <cerrno>

#include "platform.h"

FILE* open_input_file(const char* path)
{
    FILE* stream = open_file(path, "rb");
    if (stream != nullptr && is_directory_stream(stream)) {
        // Closed before errno is set, since fclose may change errno.
        fclose(stream);
        // The reason a message gives.
        errno = EISDIR;
        return nullptr;
    }
    return stream;
}

FILE* open_standard_input()
{
    if (!has_open_file(stdin) || is_directory_stream(stdin))
        return nullptr;
    set_binary_mode(stdin);
    return stdin;
}
