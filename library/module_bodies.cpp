// The reader's half for the module bodies: the walk of one module's records,
// where its object file ends, and the check of every body against the
// directories.
#include <algorithm>
#include <string>
#include <vector>

#include "library_reader.h"
#include "reader_internals.h"
#include "record_fields.h"
#include "record_layout.h"

namespace {

// The exports that the symbol directory lists for one module, name-sorted
// with the number of times each is listed; the body's exports count them
// down.
std::vector<ListedName> listed_names_of(const Library& library, BodiesCheck& bodies, int32_t module)
{
    std::vector<ListedName> listed;
    const std::vector<uint32_t>& order = bodies.symbols_by_module;
    for (; bodies.next_symbol < order.size(); ++bodies.next_symbol) {
        const LibrarySymbol& symbol = library.symbols[order[bodies.next_symbol]];
        if (symbol.module_number != module)
            break;
        const std::string_view name = name_of(library, symbol.name_at, symbol.name_length);
        if (!listed.empty() && listed.back().name == name)
            ++listed.back().remaining;
        else
            listed.push_back({name, 1});
    }
    return listed;
}

bool symbol_name_before(const Library& library, uint32_t a, uint32_t b)
{
    const LibrarySymbol& x = library.symbols[a];
    const LibrarySymbol& y = library.symbols[b];
    return name_of(library, x.name_at, x.name_length) < name_of(library, y.name_at, y.name_length);
}

// Pages from `first` up to `end` (clipped to the file's whole pages) are
// held by no area.
void add_pages_of_no_area(Library& library, long long first, long long end)
{
    end = std::min(end, library.file_size / page_bytes);
    if (first < end)
        add_problem(library, LIB_PAGES_OF_NO_AREA, first * page_bytes, first, end - 1);
}

// The name of a module header record by the layout of its variant, up to
// the checksum byte; false when it has none there.
bool module_header_name(const ObjectRecord& record, std::string& name)
{
    if (!field_in_body(record, module_variant_offset, 1))
        return false;
    const std::optional<int> p = module_name_offset(record.bytes[module_variant_offset]);
    if (!p || !counted_text_in_body(record, *p))
        return false;
    name.assign(reinterpret_cast<const char*>(record.bytes + *p + 1), record.bytes[*p]);
    return true;
}

void count_down_exports(Library& library, const ObjectRecord& record, long long record_offset, int32_t module,
                        std::vector<ListedName>& listed)
{
    ExportEntry entry;
    for (int s = export_first_entry_offset; export_entry_starts_at(record, s); s = entry.next_entry) {
        if (read_export_entry(record, s, entry) != ENTRY_FITS || !entry.kind_has_layout) {
            add_problem(library, LIB_MODULE_EXPORT_UNREADABLE, record_offset + s, 0, 0, module);
            return;
        }
        const std::string_view name(reinterpret_cast<const char*>(export_name_bytes(record, entry)),
                                    static_cast<size_t>(export_name_kept_length(record, entry)));
        const auto found = std::lower_bound(listed.begin(), listed.end(), name,
                                            [](const ListedName& a, std::string_view b) { return a.name < b; });
        if (found != listed.end() && found->name == name && found->remaining > 0)
            --found->remaining;
        else
            add_problem(library, LIB_MODULE_EXPORT_NOT_LISTED, record_offset + s, 0, 0, module, AREA_MODULE_DIRECTORY,
                        std::string(name));
    }
}

// Passes over the records from the walk's place on that the check would
// take without a word: whole inside the module's pages, their checksum
// right, neither a module header nor an export record. Taken where they
// lie in the reader's block, for the walks that show no record; the check
// goes on with the first record that is not such.
void pass_plain_records(FILE* stream, ModuleWalk& walk)
{
    for (;;) {
        size_t available = 0;
        const uint8_t* bytes = library_bytes_at(stream, walk.position, available);
        const long long left = std::max(0LL, walk.end - walk.position);
        const size_t room = static_cast<size_t>(std::min(static_cast<long long>(available), left));
        size_t at = 0;
        while (room - at >= record_header_size) {
            const uint8_t type = bytes[at + record_type_offset];
            const uint8_t length = bytes[at + record_length_offset];
            if (length < record_header_size || length > room - at || is_export_record(type) ||
                is_module_header_record(type) || !checksum_holds(bytes + at, length))
                break;
            at += length;
        }
        walk.position += static_cast<long long>(at);
        if (at == 0)
            return;
    }
}

// The started module's walk to its end, with every problem; the observer
// is shown every record, and only without one are the plain records passed
// over where they lie.
void walk_checked_module(FILE* stream, Library& library, BodiesCheck& bodies, ModuleCheck& check,
                         LibraryReadObserver* observer)
{
    LibraryReadObserver& seen = observer_or_none(observer);
    ObjectRecord record;
    long long record_offset = 0;
    ModuleStep step;
    for (;;) {
        if (observer == nullptr)
            pass_plain_records(stream, check.walk);
        step = next_checked_record(stream, library, check, record, record_offset);
        if (step != MODULE_RECORD)
            break;
        seen.module_record(record, check.checksum_ok);
    }
    finish_module_check(stream, library, bodies, check, step);
    seen.module_ends(step, record);
}

// True when a page after the module's pages is held by no module: the
// module's object file may run onto it (find_module_end), which then
// belongs to the module, not to no area.
bool page_after_is_free(const Library& library, size_t module)
{
    const ModuleWalk walk = start_module_walk(library, module);
    return walk.next_start > walk.end;
}

bool every_module(const Library&, size_t) { return true; }

// Every module started in directory order, and those that `walked` says
// walked, as check_library_bodies does.
void check_bodies(FILE* stream, Library& library, bool (*walked)(const Library&, size_t),
                  LibraryReadObserver* observer)
{
    LibraryReadObserver& seen = observer_or_none(observer);
    BodiesCheck bodies;
    start_bodies_check(library, bodies);
    for (size_t k = 0; k < library.modules.size(); ++k) {
        ModuleCheck check;
        const bool sound = start_module_check(library, bodies, k, check);
        seen.module_starts(k, sound);
        if (sound && walked(library, k))
            walk_checked_module(stream, library, bodies, check, observer);
    }
    finish_bodies_check(library, bodies);
}

}  // namespace

void check_library_bodies(FILE* stream, Library& library, LibraryReadObserver* observer)
{
    check_bodies(stream, library, every_module, observer);
}

void check_pages_of_no_area(FILE* stream, Library& library)
{
    check_bodies(stream, library, page_after_is_free, nullptr);
}

void check_module_body(FILE* stream, Library& library, size_t module)
{
    if (module >= library.modules.size() || library.modules[module].body_checked || !module_pages_sound(library, module))
        return;
    // The module's run of start_bodies_check's order alone: its symbols by name.
    BodiesCheck bodies;
    for (size_t i = 0; i < library.symbols.size(); ++i)
        if (library.symbols[i].module_number == module)
            bodies.symbols_by_module.push_back(static_cast<uint32_t>(i));
    std::sort(bodies.symbols_by_module.begin(), bodies.symbols_by_module.end(),
              [&library](uint32_t a, uint32_t b) { return symbol_name_before(library, a, b); });
    bodies.next_symbol = 0;
    bodies.owned_to_page = 0;
    ModuleCheck check;
    check.listed = listed_names_of(library, bodies, static_cast<int32_t>(module));
    check.has_name = false;
    check.walk = start_module_walk(library, module);
    walk_checked_module(stream, library, bodies, check, nullptr);
}

ModuleWalk start_module_walk(const Library& library, size_t module)
{
    const LibraryModule& row = library.modules[module];
    const long long start = static_cast<long long>(row.first_page) * page_bytes;
    const long long end =
        std::max(start, std::min(library.file_size, start + static_cast<long long>(row.page_count) * page_bytes));
    long long next_start = library.file_size;
    if (module + 1 < library.modules.size())
        next_start = std::min(next_start, static_cast<long long>(library.modules[module + 1].first_page) * page_bytes);
    return {static_cast<int32_t>(module), start, start, end, std::max(end, next_start)};
}

ModuleStep next_module_record(FILE* stream, ModuleWalk& walk, ObjectRecord& record, long long& record_offset)
{
    record_offset = walk.position;
    record.type = 0;
    record.length = 0;
    if (walk.end - walk.position < record_header_size)
        return MODULE_END;
    const RecordReadResult read = read_record_at(stream, walk.position, record);
    // Two zero bytes are no record: the fill after the module's last one.
    if (read == RECORD_CUT_SHORT && record.type == 0 && record.length == 0)
        return MODULE_END;
    // The stray byte, and the zero fill from the byte after it on.
    if (read == RECORD_CUT_SHORT && record.length == 0 &&
        first_nonzero_byte(stream, walk.position + record_length_offset, walk.end) < 0)
        return MODULE_END;
    if (read != RECORD_WHOLE || walk.position + record.length > walk.end)
        return MODULE_CUT_SHORT;
    walk.position += record.length;
    return MODULE_RECORD;
}

ModuleEnd find_module_end(FILE* stream, const ModuleWalk& walk)
{
    ModuleEnd found{walk.position, -1, false};
    if (walk.position < walk.end) {
        found.fill_fault = first_nonzero_byte(stream, walk.position, walk.end);
        // A non-zero byte right after the records is the stray byte, and
        // the walk has seen only zero bytes after it.
        if (found.fill_fault == walk.position) {
            found.object_end = walk.position + 1;
            found.fill_fault = -1;
        }
        return found;
    }
    const long long page_end = std::min(walk.next_start, walk.end + page_bytes);
    if (walk.position > walk.start && page_end > walk.end &&
        first_nonzero_byte(stream, walk.end + 1, page_end) < 0) {
        found.object_end = walk.end + 1;
        found.extra_page = true;
    }
    return found;
}

void start_bodies_check(const Library& library, BodiesCheck& bodies)
{
    // Symbols by module number, then name, so that each module's listed
    // exports are one run of this order.
    bodies.symbols_by_module.clear();
    for (size_t i = 0; i < library.symbols.size(); ++i)
        bodies.symbols_by_module.push_back(static_cast<uint32_t>(i));
    std::vector<uint32_t>& order = bodies.symbols_by_module;
    std::sort(order.begin(), order.end(), [&library](uint32_t a, uint32_t b) {
        const uint16_t x = library.symbols[a].module_number;
        const uint16_t y = library.symbols[b].module_number;
        return x != y ? x < y : symbol_name_before(library, a, b);
    });
    bodies.next_symbol = 0;
    bodies.owned_to_page = library.bodies_page;
}

bool start_module_check(Library& library, BodiesCheck& bodies, size_t module, ModuleCheck& check)
{
    const LibraryModule& row = library.modules[module];
    check.listed = listed_names_of(library, bodies, static_cast<int32_t>(module));
    check.has_name = false;
    check.header_name.clear();
    add_pages_of_no_area(library, bodies.owned_to_page, row.first_page);
    // A module whose pages are not sound has its problem already; its pages
    // count as held, so that they get no second one.
    bodies.owned_to_page = std::max(bodies.owned_to_page, static_cast<long long>(row.first_page) + row.page_count);
    if (!module_pages_sound(library, module))
        return false;
    check.walk = start_module_walk(library, module);
    return true;
}

ModuleStep next_checked_record(FILE* stream, Library& library, ModuleCheck& check, ObjectRecord& record,
                               long long& record_offset)
{
    const int32_t entry = check.walk.module;
    const ModuleStep step = next_module_record(stream, check.walk, record, record_offset);
    if (step == MODULE_CUT_SHORT)
        add_problem(library, LIB_MODULE_RECORD_CUT_SHORT, record_offset, 0, 0, entry);
    if (step != MODULE_RECORD)
        return step;
    check.checksum_ok = record_checksum_ok(record);
    if (!check.checksum_ok)
        add_problem(library, LIB_MODULE_RECORD_CHECKSUM, record_offset, 0, 0, entry);
    // As the builder does: the last module header record names the module.
    if (is_module_header_record(record.type) && module_header_name(record, check.header_name))
        check.has_name = true;
    else if (is_export_record(record.type))
        count_down_exports(library, record, record_offset, entry, check.listed);
    return step;
}

void finish_module_check(FILE* stream, Library& library, BodiesCheck& bodies, ModuleCheck& check,
                         ModuleStep last_step)
{
    const ModuleWalk& walk = check.walk;
    const int32_t entry = walk.module;
    library.modules[static_cast<size_t>(entry)].body_checked = true;
    const LibraryModule& row = library.modules[static_cast<size_t>(entry)];
    if (last_step == MODULE_END) {
        const ModuleEnd end = find_module_end(stream, walk);
        library.modules[static_cast<size_t>(entry)].object_end = static_cast<uint32_t>(end.object_end);
        if (end.fill_fault >= 0)
            add_problem(library, LIB_MODULE_FILL, end.fill_fault, 0, 0, entry);
        const long long pages_taken = (end.object_end - walk.start + page_bytes - 1) / page_bytes;
        if (row.page_count > pages_taken)
            add_problem(library, LIB_MODULE_PAGE_COUNT, walk.start + pages_taken * page_bytes, row.page_count,
                        pages_taken, entry);
        if (end.extra_page)
            bodies.owned_to_page = std::max(bodies.owned_to_page, walk.end / page_bytes + 1);
    }
    if (!check.has_name)
        add_problem(library, LIB_MODULE_NO_HEADER, walk.start, 0, 0, entry);
    else if (check.header_name != name_of(library, row.name_at, row.name_length))
        add_problem(library, LIB_MODULE_NAME, walk.start, 0, 0, entry, AREA_MODULE_DIRECTORY, check.header_name);
    for (const ListedName& name : check.listed)
        for (long long i = 0; i < name.remaining; ++i)
            add_problem(library, LIB_MODULE_LISTED_NOT_EXPORTED, walk.start, 0, 0, entry, AREA_MODULE_DIRECTORY,
                        std::string(name.name));
}

void finish_bodies_check(Library& library, const BodiesCheck& bodies)
{
    add_pages_of_no_area(library, bodies.owned_to_page, library.file_size / page_bytes);
}

