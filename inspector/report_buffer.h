// A block buffer in front of the report's output stream: the dump and the
// record headers are formatted straight into it, and it goes out with one
// fwrite whenever it fills, so that the per-byte path never calls stdio.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr size_t report_buffer_size = 32 * 1024;

struct ReportBuffer {
    FILE* out;
    size_t fill;
    bool write_failed;  // set by the first fwrite that does not write it all
    char bytes[report_buffer_size];
};

void start_report_buffer(ReportBuffer& buffer, FILE* out);

// Room for at least `count` more bytes at buffer.bytes + buffer.fill; writes
// out what the buffer holds first if it lacks the room.
char* reserve_report_space(ReportBuffer& buffer, size_t count);

// Appends printf-formatted text of at most `max_count` bytes.
void append_report_text(ReportBuffer& buffer, size_t max_count, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Writes out what the buffer holds; false once any write has failed.
bool flush_report_buffer(ReportBuffer& buffer);
