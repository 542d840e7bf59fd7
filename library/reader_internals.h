// The reader's own steps that both of its halves use: the library's header
// and directories (library_reader.cpp) and the module bodies
// (module_bodies.cpp). Not for use outside library/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "library_layout.h"
#include "library_reader.h"

constexpr long long page_bytes = page_size;

// Counts the problem, marks a module body damaged or counts a structure
// problem, and keeps it while fewer than library_problem_limit are kept.
void add_problem(Library& library, LibraryProblemCode code, long long offset, long long found = 0,
                 long long compared_with = 0, int32_t entry = -1, LibraryArea area = AREA_MODULE_DIRECTORY,
                 std::string text = {});

// The record at `offset`, taken from the block of the library that the
// reader holds, which is read anew only where the record may run past it.
// A failed seek or read reads as the end of the data.
RecordReadResult read_record_at(FILE* stream, long long offset, ObjectRecord& record);

// The bytes of that block from `offset` on: `available` of them, at least a
// whole record's worth unless the file ends first (see window_bytes).
const uint8_t* library_bytes_at(FILE* stream, long long offset, size_t& available);

std::string_view name_of(const Library& library, uint32_t at, uint8_t length);

// The observer given, or one that does nothing.
LibraryReadObserver& observer_or_none(LibraryReadObserver* observer);

// The steps of check_library_bodies. Every module is started in directory
// order; a started module whose pages are sound is walked to its end and
// finished; finish_bodies_check comes last.
struct ListedName {
    std::string_view name;  // in Library::names
    long long remaining;    // listings that no export of the module has met yet
};
struct BodiesCheck {
    std::vector<uint32_t> symbols_by_module;  // by module number, then name
    size_t next_symbol;                       // in symbols_by_module
    long long owned_to_page;  // every page before it belongs to an area
};
struct ModuleCheck {
    ModuleWalk walk;
    std::vector<ListedName> listed;  // the module's exports by the symbol directory, by name
    bool has_name;
    std::string header_name;  // of its last module header record with a name
    bool checksum_ok;         // of the record that next_checked_record gave last
};
void start_bodies_check(const Library& library, BodiesCheck& bodies);
// Adds a problem for pages between the module before and this one that
// belong to no area. False when the module's pages are not sound: it is not
// walked.
bool start_module_check(Library& library, BodiesCheck& bodies, size_t module, ModuleCheck& check);
// The module's next record with its problems (a record cut short among
// them), as next_module_record.
ModuleStep next_checked_record(FILE* stream, Library& library, ModuleCheck& check, ObjectRecord& record,
                               long long& record_offset);
// After the last record: the fill, the page count, the name and the listed
// exports that the body lacks.
void finish_module_check(FILE* stream, Library& library, BodiesCheck& bodies, ModuleCheck& check,
                         ModuleStep last_step);
// Pages after the last module that belong to no area.
void finish_bodies_check(Library& library, const BodiesCheck& bodies);
