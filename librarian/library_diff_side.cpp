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

// Each module's object file hashed as the body check walks it: its
// records as they pass, then the stray byte that may follow them.
struct BodyHasher : LibraryReadObserver {
    BodyHasher(FILE* stream_, DiffSide& side_) : stream(stream_), side(side_) {}

    void module_starts(size_t k, bool walked) override
    {
        module = k;
        records_end = static_cast<long long>(side.library.modules[k].first_page) * page_size;
        if (walked)
            start_content_hash(hash);
    }

    void module_record(const ObjectRecord& record, bool) override
    {
        add_to_content_hash(hash, record.bytes, record.length);
        records_end += record.length;
    }

    void module_ends(ModuleStep, const ObjectRecord& last) override
    {
        const LibraryModule& row = side.library.modules[module];
        const long long start = static_cast<long long>(row.first_page) * page_size;
        const long long object_end = row.object_end;
        if (object_end > records_end)
            add_stray_byte(last);
        side.contents[module].bytes = std::max(0LL, object_end - start);
        side.contents[module].hash = content_hash_value(hash);
    }

    // The walk's last step read the stray byte as the type of a record of
    // no length; at the end of the module's pages it read nothing, and the
    // byte is read here (the next module's walk seeks to its own start).
    void add_stray_byte(const ObjectRecord& last)
    {
        uint8_t byte = last.type;
        if (last.length != 0 || byte == 0) {
            if (!seek_in_library(stream, records_end) || fread(&byte, 1, 1, stream) != 1)
                return;
        }
        add_to_content_hash(hash, &byte, 1);
    }

    FILE* stream;
    DiffSide& side;
    size_t module = 0;
    long long records_end = 0;
    ContentHash hash{};
};

}  // namespace

void read_diff_side(FILE* stream, DiffSide& side, FILE* err)
{
    Library& library = side.library;
    const bool readable = read_library(stream, library);
    side.contents.assign(library.modules.size(), ModuleContent{});
    if (readable) {
        read_directory_pages(stream, side);
        BodyHasher hasher(stream, side);
        check_library_bodies(stream, library, &hasher);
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
