#include "stream_buffers.h"

namespace {

char object_file_buffer[object_file_buffer_size];
char body_file_buffer[body_file_buffer_size];
char library_file_buffer[library_file_buffer_size];

}  // namespace

// A stream whose setvbuf fails keeps its default buffer and works the same.
void give_object_file_buffer(FILE* object_file)
{
    setvbuf(object_file, object_file_buffer, _IOFBF, sizeof object_file_buffer);
}

void give_body_file_buffer(FILE* body_file)
{
    setvbuf(body_file, body_file_buffer, _IOFBF, sizeof body_file_buffer);
}

void give_library_file_buffer(FILE* library_file)
{
    setvbuf(library_file, library_file_buffer, _IOFBF, sizeof library_file_buffer);
}

void leave_library_input_unbuffered(FILE* library_input)
{
    setvbuf(library_input, nullptr, _IONBF, 0);
}
