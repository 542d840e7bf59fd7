// One library read for --diff: checked as --check checks it, with what the
// comparison needs taken on the way.
#include <algorithm>
#include <cstring>

#include "content_hash.h"
#include "library_diff.h"
#include "library_modes.h"

namespace {

// Offsets in a library stay below the 16 MiB that page numbers address
// (and the directories after them), so a long holds them on every system.
bool seek_in_library(FILE* stream, long long offset)
{
    return fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
}

uint32_t object_end_of(const Library& library, size_t module) { return library.module_object_end[module]; }

// Both directories' pages, hashed, and each module entry's stamp picked
// out of them on the way: one forward read, whatever the records' layout.
void read_directory_pages(FILE* stream, DiffSide& side)
{
    static uint8_t chunk[64 * 1024];
    const Library& library = side.library;
    ContentHash hash;
    start_content_hash(hash);
    const long long end = static_cast<long long>(library.bodies_page) * page_size;
    size_t next_module = 0;  // the first whose stamp is not yet whole
    long long at = page_size;
    if (!seek_in_library(stream, at))
        return;
    while (at < end) {
        const size_t wanted = static_cast<size_t>(std::min<long long>(end - at, sizeof chunk));
        const size_t got = fread(chunk, 1, wanted, stream);
        add_to_content_hash(hash, chunk, got);
        const long long chunk_end = at + static_cast<long long>(got);
        for (size_t k = next_module; k < library.modules.size(); ++k) {
            const long long stamp_at = library.modules[k].entry_offset;
            if (stamp_at >= chunk_end)
                break;
            // A stamp may begin in one chunk and end in the next.
            for (long long b = std::max(stamp_at, at); b < std::min(stamp_at + library_stamp_size, chunk_end); ++b)
                side.contents[k].stamp[b - stamp_at] = chunk[b - at];
            if (stamp_at + library_stamp_size <= chunk_end)
                next_module = k + 1;
        }
        if (got < wanted)
            break;
        at = chunk_end;
    }
    side.directories_hash = content_hash_value(hash);
}

// The one stray byte that may follow a module's last whole record.
void add_stray_byte(FILE* stream, long long offset, ContentHash& hash)
{
    uint8_t byte = 0;
    if (seek_in_library(stream, offset) && fread(&byte, 1, 1, stream) == 1)
        add_to_content_hash(hash, &byte, 1);
}

// check_library_bodies, with each module's bytes hashed as its records
// pass by.
void check_and_hash_bodies(FILE* stream, DiffSide& side)
{
    Library& library = side.library;
    BodiesCheck bodies;
    start_bodies_check(library, bodies);
    for (size_t k = 0; k < library.modules.size(); ++k) {
        ModuleCheck check;
        if (!start_module_check(library, bodies, k, check))
            continue;
        ContentHash hash;
        start_content_hash(hash);
        ObjectRecord record;
        long long record_offset = 0;
        ModuleStep step;
        while ((step = next_checked_record(stream, library, check, record, record_offset)) == MODULE_RECORD)
            add_to_content_hash(hash, record.bytes, record.length);
        finish_module_check(stream, library, bodies, check, step);
        const long long object_end = object_end_of(library, k);
        if (object_end > check.walk.position)
            add_stray_byte(stream, check.walk.position, hash);
        side.contents[k].bytes = std::max(0LL, object_end - check.walk.start);
        side.contents[k].hash = content_hash_value(hash);
    }
    finish_bodies_check(library, bodies);
}

}  // namespace

void read_diff_side(FILE* stream, DiffSide& side, FILE* err)
{
    Library& library = side.library;
    const bool readable = read_library(stream, library);
    side.contents.assign(library.modules.size(), ModuleContent{});
    if (readable) {
        read_directory_pages(stream, side);
        check_and_hash_bodies(stream, side);
    }
    if (library.problem_count == 0) {
        side.state = SIDE_INTACT;
        return;
    }
    side.state = SIDE_DAMAGED;
    // --check's own report, notes and all, and the hint for an object file
    // or a text file, from a second reading: only a damaged library pays
    // for it.
    check_library(stream, side.name.c_str(), err);
}
