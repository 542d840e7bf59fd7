// Larger stdio buffers for the busy streams. The object files are read a
// record or a page at a time and the body file is written a page at a
// time; with stdio's 4 KiB default every 16 pages would cost a system
// call, and on a file system each write call is dear. Each must be given
// right after the stream is opened, before its first read or write.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr size_t object_file_buffer_size = 64 * 1024;
constexpr size_t body_file_buffer_size = 128 * 1024;
// append_file writes 32 KiB at a time; a larger buffer gathers them.
constexpr size_t library_file_buffer_size = 64 * 1024;

// One object file is open at a time (scan or body copy): they share one.
void give_object_file_buffer(FILE* object_file);
void give_body_file_buffer(FILE* body_file);
void give_library_file_buffer(FILE* library_file);
// The library that --list, --check, --extract or sivrak --library reads
// goes without a stdio buffer: the reader reads it in 64 KiB blocks of its
// own, at the offsets where its records lie, and glibc would read each
// block twice, filling its buffer from the boundary before the offset.
void leave_library_input_unbuffered(FILE* library_input);
