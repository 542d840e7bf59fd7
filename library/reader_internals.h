// The reader's own steps that both of its halves use: the library's header
// and directories (library_reader.cpp) and the module bodies
// (module_bodies.cpp). Not for use outside library/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "library_layout.h"
#include "library_reader.h"

constexpr long long page_bytes = page_size;

// Counts the problem, marks a module body damaged or counts a structure
// problem, and keeps it while fewer than library_problem_limit are kept.
void add_problem(Library& library, LibraryProblemCode code, long long offset, long long found = 0,
                 long long compared_with = 0, int32_t entry = -1, LibraryArea area = AREA_MODULE_DIRECTORY,
                 std::string text = {});

bool seek_to_offset(FILE* stream, long long offset);

// The record at `offset`, seeking only when the stream is elsewhere
// (`stream_at`, which is updated: -1 when a read fails, the place is then
// unknown). A failed seek reads as the end of the data.
RecordReadResult read_record_at(FILE* stream, long long offset, long long& stream_at, ObjectRecord& record);

std::string_view name_of(const Library& library, uint32_t at, uint8_t length);

// The offset of the first non-zero byte from `from` up to `to` (within the
// file), or -1 when they are all zero; with `count`, reads on to `to` and
// counts every non-zero byte there.
long long scan_for_nonzero_bytes(FILE* stream, long long from, long long to, long long* count);
