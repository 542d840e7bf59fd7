// Every write, seek and close of the builder's output streams goes through
// these, so that no call site can forget to test the outcome.
#pragma once

#include <cstddef>
#include <cstdio>

bool write_bytes(FILE* stream, const void* bytes, size_t count);
bool write_zero_bytes(FILE* stream, size_t count);
bool seek_to(FILE* stream, long offset, int origin);
// Buffered writes fail only here, so every writer's output is flushed.
bool flush_stream(FILE* stream);
// Flushes and closes; false when either failed. The stream is gone either way.
bool close_stream(FILE* stream);
