/*
 * Collects formatted text in a fixed block and writes it out when the next piece does not fit. A
 * failed write drops that text but is remembered, so later flushes still return false.
 */
#include "report_buffer.h"

#include <cstdarg>

void start_report_buffer(ReportBuffer& buffer, FILE* out)
{
    buffer.out = out;
    buffer.fill = 0;
    buffer.write_failed = false;
}

bool flush_report_buffer(ReportBuffer& buffer)
{
    if (buffer.fill > 0 && fwrite(buffer.bytes, 1, buffer.fill, buffer.out) != buffer.fill)
        buffer.write_failed = true;
    buffer.fill = 0;
    return !buffer.write_failed;
}

char* reserve_report_space(ReportBuffer& buffer, size_t count)
{
    if (report_buffer_size - buffer.fill < count)
        flush_report_buffer(buffer);
    return buffer.bytes + buffer.fill;
}

void append_report_text(ReportBuffer& buffer, size_t max_count, const char* format, ...)
{
    // vsnprintf needs room for its terminating zero byte, which is not kept.
    char* at = reserve_report_space(buffer, max_count + 1);
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(at, max_count + 1, format, args);
    va_end(args);
    // vsnprintf returns the length the uncut text would have: with max_count 8 and a result of 12,
    // fill grows by 8.
    if (written > 0)
        buffer.fill += written < int(max_count) ? size_t(written) : max_count;
}
