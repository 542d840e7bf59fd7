// The reader's half for the file's structure: its length, the header
// record, both directories, the counts, the name orders and where each
// module's pages lie.
#include "library_reader.h"

#include <algorithm>
#include <string_view>

#include "library_input.h"
#include "library_layout.h"
#include "platform.h"
#include "reader_internals.h"
#include "record_block_reader.h"
#include "record_layout.h"

// Counting and storing are separate: the counters go on past library_problem_limit, while the list
// keeps the first problems up to that limit. last_problem holds the newest one even when the list
// is full, so the list's size must not be taken for the number of problems.
void add_problem(Library& library, LibraryProblemCode code, long long offset, long long found, long long compared_with,
                 int32_t entry, LibraryArea area, std::string text)
{
    ++library.problem_count;
    // A body problem marks its module and stays out of the structure count. Entry must then be
    // below the number of modules, as it is used as an index unchecked. A body problem without a
    // module (entry -1) counts as structural.
    if (entry >= 0 && is_module_body_problem(code)) {
        library.modules[static_cast<size_t>(entry)].body_damaged = true;
    } else {
        ++library.structure_problem_count;
    }
    // The text is moved from here, so the list below must take its copy from last_problem and not
    // from the parameters.
    library.last_problem = {code, offset, area, entry, found, compared_with, std::move(text)};
    if (library.problems.size() < library_problem_limit)
        library.problems.push_back(library.last_problem);
}

namespace {

// What the reader has read of the library, in 64 KiB blocks: every record
// and fill byte is taken from there. One library is read at a time;
// start_library forgets the block.
RecordBlockReader window;

}  // namespace

// May give fewer bytes than the caller needs, with the number in available. The callers in this
// file finish with the bytes, or copy them, before they ask again, because all reads share the one
// window.
const uint8_t* library_bytes_at(FILE* stream, long long offset, size_t& available)
{
    // Compares the stream pointer alone. A new library on the same stream would not be noticed
    // here, which is why start_library restarts the window itself.
    if (window.stream != stream)
        start_record_window(window, stream);
    return window_bytes(window, offset, available);
}

RecordReadResult read_record_at(FILE* stream, long long offset, ObjectRecord& record)
{
    size_t available = 0;
    const uint8_t* bytes = library_bytes_at(stream, offset, available);
    return take_record(bytes, available, record);
}

// Names stand back to back in one string, and rows keep a start and a length instead of a view,
// because an append may move the string's storage. For the same reason the view returned here must
// not be kept across a change of library.names.
std::string_view name_of(const Library& library, uint32_t at, uint8_t length)
{
    return std::string_view(library.names).substr(at, length);
}

namespace {

// High byte first, the reverse of put_u16_be: bytes 0x01 0x2C give 256 + 44 = 300.
uint16_t u16_at(const uint8_t* bytes, int offset)
{
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// A directory is a run of ordinary records closed by one of the last type. That type alone ends
// the walk; the header's counts are compared afterwards and do not steer it.
uint8_t last_type_of(LibraryArea area)
{
    return area == AREA_MODULE_DIRECTORY ? module_directory_last_record_type : symbol_directory_last_record_type;
}
uint8_t ordinary_type_of(LibraryArea area)
{
    return area == AREA_MODULE_DIRECTORY ? module_directory_record_type : symbol_directory_record_type;
}

// The entries of one directory record, appended in the order they stand;
// an entry that runs past the checksum byte is a problem, and ends the
// record's entries.
void append_entries(Library& library, LibraryArea area, const ObjectRecord& record, long long record_offset)
{
    // The checksum byte's offset is the exclusive end of the entries. When it directly follows the
    // type and length bytes, the record adds no entries, and that is no problem.
    const int end = checksum_offset_of(record.length);
    const int fixed = area == AREA_MODULE_DIRECTORY ? module_entry_fixed_size : symbol_entry_fixed_size;
    const int length_at = area == AREA_MODULE_DIRECTORY ? module_entry_name_length_offset
                                                        : symbol_entry_name_length_offset;
    for (int at = directory_first_entry_offset; at < end;) {
        // The first test must come first: it makes sure that the name length byte lies before the
        // checksum, and the second then reads it. A module entry at offset 2 with a 5-byte name
        // ends at 2 + 17 + 5 = 24, which still fits when the checksum stands at 24.
        if (at + fixed > end || at + fixed + record.bytes[at + length_at] > end) {
            add_problem(library, LIB_DIRECTORY_ENTRY_CUT_SHORT, record_offset + at, 0, 0, -1, area);
            return;
        }
        const uint8_t name_length = record.bytes[at + length_at];
        // Taken before the append, while the size is still the place where this name will start.
        const uint32_t name_at = static_cast<uint32_t>(library.names.size());
        library.names.append(reinterpret_cast<const char*>(record.bytes + at + fixed), name_length);
        const uint32_t entry_offset = static_cast<uint32_t>(record_offset + at);
        if (area == AREA_MODULE_DIRECTORY) {
            library.modules.push_back({entry_offset, name_at,
                                       u16_at(record.bytes, at + module_entry_first_page_offset),
                                       u16_at(record.bytes, at + module_entry_page_count_offset), name_length});
        } else {
            library.symbols.push_back({entry_offset, name_at, u16_at(record.bytes, at), name_length});
        }
        at += fixed + name_length;
    }
}

void check_file_length(Library& library)
{
    // The copy's length is the limit's, not the input's: none to give.
    if (library.input_cut) {
        add_problem(library, LIB_PAST_MAX_PAGES, max_library_pages * page_bytes, max_library_pages);
        return;
    }
    // Neither problem in this function stops the reading. The offset given is where the incomplete
    // page starts: with 256-byte pages, a file of 1000 bytes gives 1000 - 232 = 768.
    if (library.file_size % page_bytes != 0)
        add_problem(library, LIB_LENGTH_NOT_PAGES, library.file_size - library.file_size % page_bytes,
                    library.file_size);
    // Rounds up, so a partial last page counts against the limit: 1000 bytes are 4 pages.
    const long long pages = (library.file_size + page_bytes - 1) / page_bytes;
    if (pages > max_library_pages)
        add_problem(library, LIB_TOO_MANY_PAGES, max_library_pages * page_bytes, pages);
}

// Needs both directories complete, since a directory that broke off would give wrong counts and
// make good module numbers look too high. It changes no entries and goes on after each problem it
// finds.
void check_counts_and_orders(Library& library)
{
    const LibraryHeader& header = library.header;
    if (header.module_count != static_cast<int32_t>(library.modules.size()))
        add_problem(library, LIB_MODULE_COUNT, header_module_count_offset, header.module_count,
                    static_cast<long long>(library.modules.size()));
    if (header.symbol_count != static_cast<int32_t>(library.symbols.size()))
        add_problem(library, LIB_SYMBOL_COUNT, header_symbol_count_offset, header.symbol_count,
                    static_cast<long long>(library.symbols.size()));
    const size_t modules = library.modules.size();
    const size_t symbols = library.symbols.size();
    // Index 256 is the 257th module, the first one too many, and the size test makes sure that it
    // exists. The surplus entries stay in the library; past_library_limits lets a caller ask about
    // them.
    if (modules > static_cast<size_t>(max_library_modules))
        add_problem(library, LIB_TOO_MANY_MODULES, library.modules[max_library_modules].entry_offset,
                    static_cast<long long>(modules), max_library_modules, max_library_modules);
    if (symbols > static_cast<size_t>(max_library_symbols))
        add_problem(library, LIB_TOO_MANY_SYMBOLS, library.symbols[max_library_symbols].entry_offset,
                    static_cast<long long>(symbols), max_library_symbols, max_library_symbols);
    // Each name is compared with the one just before it, so A, C, B, D gives one problem, for B.
    // Equal names pass, and a name that begins another sorts before it. Starting at 1 leaves
    // nothing to do for an empty directory or a single module.
    for (size_t k = 1; k < library.modules.size(); ++k) {
        const LibraryModule& before = library.modules[k - 1];
        const LibraryModule& module = library.modules[k];
        if (name_of(library, module.name_at, module.name_length) <
            name_of(library, before.name_at, before.name_length))
            add_problem(library, LIB_MODULE_ORDER, module.entry_offset, 0, 0, static_cast<int32_t>(k));
    }
    for (size_t i = 0; i < library.symbols.size(); ++i) {
        const LibrarySymbol& symbol = library.symbols[i];
        if (i > 0) {
            const LibrarySymbol& before = library.symbols[i - 1];
            if (name_of(library, symbol.name_at, symbol.name_length) <
                name_of(library, before.name_at, before.name_length))
                add_problem(library, LIB_SYMBOL_ORDER, symbol.entry_offset, 0, 0, static_cast<int32_t>(i));
        }
        // Past the header's count, or past the last module of the directory.
        if (symbol.module_number >= header.module_count)
            add_problem(library, LIB_SYMBOL_MODULE_NUMBER, symbol.entry_offset, symbol.module_number,
                        header.module_count, static_cast<int32_t>(i));
        else if (symbol.module_number >= modules)
            add_problem(library, LIB_SYMBOL_MODULE_NUMBER, symbol.entry_offset, symbol.module_number,
                        static_cast<long long>(modules), static_cast<int32_t>(i));
    }
}

// Goes through the modules in directory order with next_free as the first page that none of them
// has taken yet. A module that starts later than next_free leaves a gap, which is not reported
// here.
void check_module_pages(Library& library)
{
    // Rounds down, unlike check_file_length: a partial last page is no room for a module. In a
    // file of 1000 bytes a module that reaches page 3 is outside, as just pages 0 to 2 are whole.
    const long long file_pages = library.file_size / page_bytes;
    long long next_free = library.bodies_page;
    for (size_t k = 0; k < library.modules.size(); ++k) {
        LibraryModule& module = library.modules[k];
        const int32_t entry = static_cast<int32_t>(k);
        const long long at = module.entry_offset + module_entry_first_page_offset;
        const bool in_order = module.first_page >= next_free;
        if (!in_order)
            add_problem(library, k == 0 ? LIB_MODULE_BEFORE_BODIES : LIB_MODULE_OVERLAP, at, module.first_page,
                        next_free, entry);
        const long long end_page = static_cast<long long>(module.first_page) + module.page_count;
        const bool inside = end_page <= file_pages;
        if (!inside)
            add_problem(library, LIB_MODULE_OUTSIDE_FILE, at, end_page - 1, file_pages, entry);
        module.pages_sound = in_order && inside;
        // A module that is out of order must not move the mark back. After pages 10 to 14
        // next_free is 15; a module on pages 12 and 13 is an overlap and leaves it there. Were it
        // set to 14, a next module starting on page 14 would pass, although it lies inside the
        // first.
        if (in_order)
            next_free = end_page;
    }
}

// Reads one directory into the library; returns the page after it, or -1
// when the walk broke.
int32_t read_directory(FILE* stream, Library& library, LibraryArea area, int32_t first_page,
                       LibraryReadObserver& observer)
{
    observer.directory_starts(area, first_page);
    DirectoryWalk walk = start_directory_walk(library, area, first_page);
    ObjectRecord record;
    long long record_offset = 0;
    for (;;) {
        const DirectoryStep step = next_directory_record(stream, library, walk, record, record_offset);
        if (step == DIRECTORY_DONE)
            return finish_directory_walk(stream, library, walk);
        // The observer also sees the step that breaks the walk, with type and length 0 when no
        // record was read. The closing DIRECTORY_DONE is not passed on, because it brings no
        // record.
        observer.directory_record(step, record);
        if (step == DIRECTORY_BROKEN)
            return -1;
    }
}

// The header record at offset 0; false (and a problem) when it cannot be
// decoded. Sets library.header.
bool read_library_header(FILE* stream, Library& library)
{
    LibraryHeader& header = library.header;
    // start_library leaves the header alone, so this is what keeps the fields of a library read
    // earlier from showing when the decoding stops early.
    header = LibraryHeader{};
    ObjectRecord record;
    if (read_record_at(stream, 0, record) != RECORD_WHOLE) {
        add_problem(library, LIB_HEADER_CUT_SHORT, 0);
        return false;
    }
    // Stored ahead of the checks, so that type, length, bytes and checksum result can still be
    // looked at when the header is refused.
    header.type = record.type;
    header.length = record.length;
    std::copy(record.bytes, record.bytes + record.length, header.bytes);
    header.checksum_ok = record_checksum_ok(record);
    if (record.type != library_header_record_type) {
        add_problem(library, LIB_HEADER_TYPE, record_type_offset, record.type);
        return false;
    }
    // Below 35 bytes the fixed fields and the checksum do not all fit, and the reads that follow
    // would take bytes from outside the record.
    if (record.length < header_fixed_length) {
        add_problem(library, LIB_HEADER_TOO_SHORT, record_length_offset, record.length);
        return false;
    }
    header.module_count = u16_at(record.bytes, header_module_count_offset);
    header.symbol_count = u16_at(record.bytes, header_symbol_count_offset);
    header.symbol_directory_page = u16_at(record.bytes, header_symbol_directory_page_offset);
    const int identifier_length = record.bytes[header_identifier_length_offset];
    // Capped at the room before the checksum. In a 43-byte record whose identifier claims 20
    // bytes, 42 - 34 = 8 are kept, and the length problem sets 43 against 35 + 20 = 55.
    header.identifier_length = std::min(identifier_length, checksum_offset_of(record.length) - header_identifier_offset);
    if (record.length != header_fixed_length + identifier_length)
        add_problem(library, LIB_HEADER_LENGTH, record_length_offset, record.length,
                    header_fixed_length + identifier_length);
    // A wrong checksum is noted but does not stop the reading; the counts and the directory page
    // are used as they were read.
    if (!header.checksum_ok)
        add_problem(library, LIB_HEADER_CHECKSUM, checksum_offset_of(record.length));
    const long long stray = first_nonzero_byte(stream, record.length, page_bytes);
    if (stray >= 0)
        add_problem(library, LIB_HEADER_FILL, stray);
    return true;
}

// The page to read the symbol directory from, after the module directory
// ended at `module_directory_end` (-1: it broke); a problem when the
// header names another page.
int32_t symbol_directory_page_after(Library& library, int32_t module_directory_end)
{
    // The header's page is the one to try when the module directory gives none.
    const int32_t symbol_page =
        module_directory_end >= 0 ? module_directory_end : library.header.symbol_directory_page;
    // The place where the module directory really ended wins over the header: if it ended at page
    // 3 and the header says 4, reading goes on at 3 and the problem gives 4 against 3. After a
    // broken module directory there is nothing to compare, so no problem is added.
    if (module_directory_end >= 0 && module_directory_end != library.header.symbol_directory_page)
        add_problem(library, LIB_SYMBOL_DIRECTORY_PAGE, header_symbol_directory_page_offset,
                    library.header.symbol_directory_page, module_directory_end);
    return symbol_page;
}

// After both directories (bodies_page set): the counts, the name orders,
// the module numbers and where each module's pages lie.
void check_library_structure(Library& library)
{
    check_counts_and_orders(library);
    check_module_pages(library);
}

}  // namespace

// Start of a walk: call next_directory_record until it returns DIRECTORY_DONE, then
// finish_directory_walk. The limit is the nearer of the file's end and the most pages a directory
// may take. A first page past the file's end puts the position beyond the limit, and the first
// step then reports the directory as cut short.
DirectoryWalk start_directory_walk(const Library& library, LibraryArea area, int32_t first_page)
{
    const long long start = static_cast<long long>(first_page) * page_bytes;
    const long long limit = std::min(library.file_size, start + library_directory_max_pages * page_bytes);
    return {area, start, limit, false};
}

DirectoryStep next_directory_record(FILE* stream, Library& library, DirectoryWalk& walk, ObjectRecord& record,
                                    long long& record_offset)
{
    // Cleared first, so that a step which ends before reading anything does not hand back the type
    // and length of the record before.
    record.type = 0;
    record.length = 0;
    record_offset = walk.position;
    // Set by the step that returned the last record, so that record still reaches the caller as
    // DIRECTORY_RECORD and the end shows one call later.
    if (walk.ended)
        return DIRECTORY_DONE;
    if (walk.limit - walk.position < record_header_size) {
        // Tells which bound was hit: the file ran out, or the directory used up its pages while
        // the file goes on. When both fall on the same byte, it counts as cut short.
        const bool at_file_end = walk.limit == library.file_size;
        add_problem(library, at_file_end ? LIB_DIRECTORY_CUT_SHORT : LIB_DIRECTORY_TOO_LONG, walk.position, 0, 0,
                    -1, walk.area);
        return DIRECTORY_BROKEN;
    }
    const RecordReadResult read = read_record_at(stream, walk.position, record);
    // Two zero bytes: the fill, where a record of the last type should have been.
    if (read == RECORD_CUT_SHORT && record.type == 0 && record.length == 0) {
        add_problem(library, LIB_DIRECTORY_NO_LAST_RECORD, walk.position, last_type_of(walk.area), 0, -1, walk.area);
        return DIRECTORY_BROKEN;
    }
    if (read != RECORD_WHOLE || walk.position + record.length > walk.limit) {
        // The record is complete in the file but crosses the page limit, so the directory is too
        // long and not cut.
        const bool past_limit = read == RECORD_WHOLE && walk.limit < library.file_size;
        add_problem(library, past_limit ? LIB_DIRECTORY_TOO_LONG : LIB_DIRECTORY_CUT_SHORT, walk.position, 0, 0, -1,
                    walk.area);
        return DIRECTORY_BROKEN;
    }
    if (record.type != ordinary_type_of(walk.area) && record.type != last_type_of(walk.area)) {
        add_problem(library, LIB_DIRECTORY_TYPE, walk.position, record.type, 0, -1, walk.area);
        return DIRECTORY_BROKEN;
    }
    // Noted without breaking the walk: the entries are still taken and the record's length still
    // leads to the next record.
    if (!record_checksum_ok(record))
        add_problem(library, LIB_DIRECTORY_CHECKSUM, walk.position + checksum_offset_of(record.length), 0, 0, -1,
                    walk.area);
    // Must come before the position moves, because the entries' file offsets are counted from this
    // record's start.
    append_entries(library, walk.area, record, walk.position);
    walk.position += record.length;
    walk.ended = record.type == last_type_of(walk.area);
    return DIRECTORY_RECORD;
}

// For a walk that reached DIRECTORY_DONE, when position is just past the last record. With
// 256-byte pages, position 700 rounds up to 768: bytes 700 to 767 must be zero, and page 3 is
// returned. A record that ends exactly at 768 leaves no fill to check and gives page 3 too.
int32_t finish_directory_walk(FILE* stream, Library& library, const DirectoryWalk& walk)
{
    const long long page_end = (walk.position + page_bytes - 1) / page_bytes * page_bytes;
    const long long stray = first_nonzero_byte(stream, walk.position, page_end);
    if (stray >= 0)
        add_problem(library, LIB_DIRECTORY_FILL, stray, 0, 0, -1, walk.area);
    return static_cast<int32_t>(page_end / page_bytes);
}

// Looks from `from` up to but not including `to`, in as many pieces as the window gives. The
// result is a file offset, or -1 for none.
long long first_nonzero_byte(FILE* stream, long long from, long long to)
{
    for (long long at = from; at < to;) {
        size_t available = 0;
        const uint8_t* bytes = library_bytes_at(stream, at, available);
        // The file ends before the range does. Without this the loop would never advance; the
        // missing bytes are not reported here.
        if (available == 0)
            break;
        const size_t wanted = static_cast<size_t>(std::min<long long>(to - at, static_cast<long long>(available)));
        for (size_t i = 0; i < wanted; ++i)
            if (bytes[i] != 0)
                return at + static_cast<long long>(i);
        at += static_cast<long long>(wanted);
    }
    return -1;
}

void start_library(FILE* stream, Library& library)
{
    // Done even for the stream already in the window, whose block could still hold bytes from an
    // earlier reading.
    start_record_window(window, stream);
    library.file_size = recorded_size(stream);
    library.input_cut = library_input_cut(stream);
    // Reset here because read_library sets these two late, and an early return must not leave the
    // values of the library before.
    library.directories_read = false;
    library.bodies_page = 0;
    library.modules.clear();
    library.symbols.clear();
    library.names.clear();
    library.problems.clear();
    library.problem_count = 0;
    library.structure_problem_count = 0;
    // Comes last: it needs the file size and the cut flag, and the problems it adds would be lost
    // if the list were cleared after it.
    check_file_length(library);
}

// Lets the reader call its observer without testing for null each time. The stand-by object is
// static, so the reference stays valid after the return.
LibraryReadObserver& observer_or_none(LibraryReadObserver* observer)
{
    static LibraryReadObserver none;
    return observer != nullptr ? *observer : none;
}

// True means that the header and both directories could be walked to their ends, not that the
// library has no problems: wrong checksums, counts, orders or pages are just added to the list.
// After false, the entries gathered up to the break are still there. The module bodies are not
// read here.
bool read_library(FILE* stream, Library& library, LibraryReadObserver* observer)
{
    LibraryReadObserver& seen = observer_or_none(observer);
    start_library(stream, library);
    seen.library_started();
    const bool decoded = read_library_header(stream, library);
    seen.header_read(decoded);
    if (!decoded)
        return false;

    const int32_t module_directory_end = read_directory(stream, library, AREA_MODULE_DIRECTORY, 1, seen);
    const int32_t symbol_page = symbol_directory_page_after(library, module_directory_end);
    // Read even when the module directory broke, so that one call can report problems in both.
    const int32_t symbol_directory_end = read_directory(stream, library, AREA_SYMBOL_DIRECTORY, symbol_page, seen);
    library.directories_read = module_directory_end >= 0 && symbol_directory_end >= 0;
    // Stops before the structure checks, which would blame the entries that are there for the ones
    // that were never reached.
    if (!library.directories_read)
        return false;
    // Must be set before the checks, as check_module_pages starts its count of free pages from it.
    library.bodies_page = symbol_directory_end;
    check_library_structure(library);
    return true;
}

// Decides for add_problem whether a problem marks one module as damaged or counts against the
// library's structure. Problems about where a module lies or how it is sorted are structural,
// though they carry a module's number.
bool is_module_body_problem(LibraryProblemCode code)
{
    // No default: a new problem must be placed on one side or the other.
    switch (code) {
    case LIB_MODULE_RECORD_CUT_SHORT:
    case LIB_MODULE_RECORD_CHECKSUM:
    case LIB_MODULE_FILL:
    case LIB_MODULE_NO_HEADER:
    case LIB_MODULE_NAME:
    case LIB_MODULE_EXPORT_UNREADABLE:
    case LIB_MODULE_EXPORT_NOT_LISTED:
    case LIB_MODULE_LISTED_NOT_EXPORTED:
    case LIB_MODULE_PAGE_COUNT: return true;
    case LIB_LENGTH_NOT_PAGES:
    case LIB_TOO_MANY_PAGES:
    case LIB_PAST_MAX_PAGES:
    case LIB_HEADER_CUT_SHORT:
    case LIB_HEADER_TYPE:
    case LIB_HEADER_TOO_SHORT:
    case LIB_HEADER_LENGTH:
    case LIB_HEADER_CHECKSUM:
    case LIB_HEADER_FILL:
    case LIB_DIRECTORY_CUT_SHORT:
    case LIB_DIRECTORY_TOO_LONG:
    case LIB_DIRECTORY_NO_LAST_RECORD:
    case LIB_DIRECTORY_TYPE:
    case LIB_DIRECTORY_CHECKSUM:
    case LIB_DIRECTORY_ENTRY_CUT_SHORT:
    case LIB_DIRECTORY_FILL:
    case LIB_MODULE_COUNT:
    case LIB_SYMBOL_COUNT:
    case LIB_SYMBOL_DIRECTORY_PAGE:
    case LIB_TOO_MANY_MODULES:
    case LIB_TOO_MANY_SYMBOLS:
    case LIB_MODULE_ORDER:
    case LIB_SYMBOL_ORDER:
    case LIB_SYMBOL_MODULE_NUMBER:
    case LIB_MODULE_BEFORE_BODIES:
    case LIB_MODULE_OVERLAP:
    case LIB_MODULE_OUTSIDE_FILE:
    case LIB_PAGES_OF_NO_AREA: return false;
    }
    return false;
}

// False also for a number past the directory and for a module whose body has not been checked, so
// it tells that no damage was recorded, not that the body was read.
bool module_body_damaged(const Library& library, size_t module)
{
    return module < library.modules.size() && library.modules[module].body_damaged;
}

// Exactly 256 modules and 1999 symbols are still within the limits.
bool past_library_limits(const Library& library)
{
    return library.modules.size() > static_cast<size_t>(max_library_modules) ||
           library.symbols.size() > static_cast<size_t>(max_library_symbols);
}

// Set by check_module_pages, so the answer counts after read_library has returned true. Here a
// number past the directory gives false, which means that there are no pages to rely on.
bool module_pages_sound(const Library& library, size_t module)
{
    return module < library.modules.size() && library.modules[module].pages_sound;
}

// The number must be below the count of modules, as it is not checked. The result is a copy, so
// unlike name_of's view it outlasts changes to the library.
std::string library_module_name(const Library& library, size_t module)
{
    const LibraryModule& row = library.modules[module];
    return std::string(name_of(library, row.name_at, row.name_length));
}

// Takes the symbol's place in the symbol directory, not its module number, and like
// library_module_name leaves the range to the caller.
std::string library_symbol_name(const Library& library, size_t symbol)
{
    const LibrarySymbol& row = library.symbols[symbol];
    return std::string(name_of(library, row.name_at, row.name_length));
}
