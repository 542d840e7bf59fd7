// The one reader of library files, for both tools, the tests and the fuzz
// targets. It works on any bytes: every read is bounded by what the file
// holds and by the length of the record being read, every walk by the file's
// pages, and what it keeps (the two directories' entries and names) by
// library_directory_max_pages. Module bodies are walked record by record,
// never held. Nothing here prints; problems are returned as values.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "object_record.h"

// A directory longer than this is not followed further: 512 KiB each, more
// than the 1999 longest symbols need, so that any file costs a few MiB.
constexpr int32_t library_directory_max_pages = 2048;
// Problems kept for the report; the rest are only counted.
constexpr size_t library_problem_limit = 256;

enum LibraryProblemCode {
    LIB_LENGTH_NOT_PAGES,            // found: the file's length
    LIB_TOO_MANY_PAGES,              // found: the file's pages
    LIB_PAST_MAX_PAGES,              // found: max_library_pages; a copy cut there (library_input_cut), its length unknown
    LIB_HEADER_CUT_SHORT,            // the file ends inside the header record
    LIB_HEADER_TYPE,                 // found: the type byte
    LIB_HEADER_TOO_SHORT,            // found: L, too short for the header's fields
    LIB_HEADER_LENGTH,               // found: L, compared_with: header_fixed_length + the identifier's length
    LIB_HEADER_CHECKSUM,
    LIB_HEADER_FILL,                 // a non-zero byte after the header record on page 0
    LIB_DIRECTORY_CUT_SHORT,         // area; the record is cut short by the file's end or its length byte
    LIB_DIRECTORY_TOO_LONG,          // area; no last record within library_directory_max_pages
    LIB_DIRECTORY_NO_LAST_RECORD,    // area; the zero fill begins before a record of the last type
    LIB_DIRECTORY_TYPE,              // area; found: the type byte
    LIB_DIRECTORY_CHECKSUM,          // area
    LIB_DIRECTORY_ENTRY_CUT_SHORT,   // area; an entry runs past its record's checksum byte
    LIB_DIRECTORY_FILL,              // area; a non-zero byte after the last record
    LIB_MODULE_COUNT,                // found: the header's count, compared_with: the entries
    LIB_SYMBOL_COUNT,                // found: the header's count, compared_with: the entries
    LIB_SYMBOL_DIRECTORY_PAGE,       // found: the header's page, compared_with: where the directory starts
    LIB_TOO_MANY_MODULES,            // module: the first past the limit; found: the entries, compared_with: max_library_modules
    LIB_TOO_MANY_SYMBOLS,            // symbol: the first past the limit; found: the entries, compared_with: max_library_symbols
    LIB_MODULE_ORDER,                // module: out of name order after the one before
    LIB_SYMBOL_ORDER,                // symbol: out of name order after the one before
    LIB_SYMBOL_MODULE_NUMBER,        // symbol; found: its module number, compared_with: the header's module count, or the entries when fewer
    LIB_MODULE_BEFORE_BODIES,        // module; found: its first page, compared_with: the first page after the directories
    LIB_MODULE_OVERLAP,              // module; found: its first page, compared_with: the first page after the module before
    LIB_MODULE_OUTSIDE_FILE,         // module; found: its last page, compared_with: the file's pages
    LIB_MODULE_RECORD_CUT_SHORT,     // module; a record runs past the module's pages or has L below 2
    LIB_MODULE_RECORD_CHECKSUM,      // module
    LIB_MODULE_FILL,                 // module; a non-zero byte after its last record
    LIB_MODULE_NO_HEADER,            // module; no module header record with a readable name
    LIB_MODULE_NAME,                 // module; text: the name in its module header record
    LIB_MODULE_EXPORT_UNREADABLE,    // module; an export entry without a layout or past the checksum byte
    LIB_MODULE_EXPORT_NOT_LISTED,    // module; text: a name it exports that the symbol directory lacks
    LIB_MODULE_LISTED_NOT_EXPORTED,  // module; text: a name listed for it that it does not export
    LIB_MODULE_PAGE_COUNT,           // module; found: its page count, compared_with: the pages its object file takes
    LIB_PAGES_OF_NO_AREA,            // found, compared_with: the first and last page that no area holds
};

enum LibraryArea {
    AREA_MODULE_DIRECTORY,
    AREA_SYMBOL_DIRECTORY,
};

struct LibraryProblem {
    LibraryProblemCode code;
    long long offset;    // in the file: page offset / page_size, offset % page_size in it
    LibraryArea area;    // for the directory codes
    int32_t entry;       // module or symbol entry concerned, or -1
    // The numbers the message gives: what the file holds and what that was
    // compared with (see the codes).
    long long found, compared_with;
    std::string text;    // a name, for the codes that give one
};

struct LibraryHeader {
    uint8_t type;
    uint8_t length;
    bool checksum_ok;
    uint8_t bytes[record_buffer_size];  // the whole record as read
    int32_t module_count;
    int32_t symbol_count;
    int32_t symbol_directory_page;
    int identifier_length;  // as much of it as lies before the checksum byte
};

// Directory entries, kept small: a directory of 2048 pages holds up to
// 174762 symbol entries. Offsets in the file fit 32 bits, since a walk
// never passes page 65535 + 2048.
struct LibraryModule {
    uint32_t entry_offset;   // of the entry's first byte, in the file
    uint32_t name_at;        // in Library::names
    uint16_t first_page;
    uint16_t page_count;
    uint8_t name_length;
    // What the checks found of the module, set as they run.
    bool pages_sound = false;   // see module_pages_sound
    bool body_damaged = false;  // see module_body_damaged; counted past the problem limit too
    // Where its object file ends (see find_module_end), or 0 when the body
    // check did not walk it to its end; extraction copies up to here.
    uint32_t object_end = 0;
    bool body_checked = false;  // see check_module_body
};

struct LibrarySymbol {
    uint32_t entry_offset;
    uint32_t name_at;
    uint16_t module_number;
    uint8_t name_length;
};

struct Library {
    long long file_size;
    bool input_cut;          // the copy of a longer input, cut (library_input_cut)
    bool directories_read;   // both directories walked to their last records
    LibraryHeader header;
    int32_t bodies_page;     // the first page after the symbol directory
    std::vector<LibraryModule> modules;
    std::vector<LibrarySymbol> symbols;
    std::string names;       // every directory name, back to back
    std::vector<LibraryProblem> problems;
    long long problem_count;  // problems.size() and those past the limit
    LibraryProblem last_problem;  // the latest found, kept even past the limit
    // Also past the limit: how many problems concern anything but a module's
    // body (see is_module_body_problem).
    long long structure_problem_count;
};

// True for the problems of one module's body alone: its records, its
// module header record, its exports against the symbol directory. Every
// other problem is one of the library's structure (the file's pages, the
// header, the directories, the counts and orders, where modules lie).
bool is_module_body_problem(LibraryProblemCode code);
// True when a problem of the module's body was found.
bool module_body_damaged(const Library& library, size_t module);
// True when the directories hold more modules or symbols than any library
// may: a library that no mode but the reports reads further.
bool past_library_limits(const Library& library);

struct LibraryReadObserver;

// Reads the header and both directories and tests everything but the module
// bodies: the file's length, the header record, every directory record,
// the counts, the symbol directory's page, the name orders, the module
// numbers and where each module's pages lie. True when the header and both
// directories could be read to their ends (a library that can be listed).
bool read_library(FILE* stream, Library& library, LibraryReadObserver* observer = nullptr);

// A library with nothing read yet, for a directory walk of its own.
void start_library(FILE* stream, Library& library);

// Walks every module body whose pages lie inside the file and adds its
// problems. Call after read_library.
void check_library_bodies(FILE* stream, Library& library, LibraryReadObserver* observer = nullptr);

// For a mode that needs only some bodies: of the problems that the body
// check finds, those outside the bodies (pages that no area holds), with
// the walks of only the modules whose object file may run onto a page
// after their pages that no module holds (see find_module_end); no other
// body is read. Call after read_library, instead of check_library_bodies.
void check_pages_of_no_area(FILE* stream, Library& library);

// After check_pages_of_no_area: the module's body, checked as
// check_library_bodies checks it, unless that was done already.
void check_module_body(FILE* stream, Library& library, size_t module);

std::string library_module_name(const Library& library, size_t module);
std::string library_symbol_name(const Library& library, size_t symbol);
// "1 page", "2 pages": the count and the noun, plural but for one.
std::string counted(long long count, const char* noun);

// The problem in words, without its place: "module directory record checksum
// does not hold". The same words for every tool.
std::string describe_library_problem(const Library& library, const LibraryProblem& problem);
// "module_record_checksum": the problem's stable word for a program.
const char* library_problem_word(LibraryProblemCode code);
// True when the problem's entry is a module's number.
bool problem_concerns_module(LibraryProblemCode code);

// A walk's steps take their records out of the 64 KiB block of the file
// that the reader holds, and read the stream only for the next block (each
// seek and read is a system call). The stream must not change while the
// library is read.
struct DirectoryWalk {
    LibraryArea area;
    long long position;   // of the next record
    long long limit;      // the walk stops here: the file's end or the page limit
    bool ended;           // the last record has been read
};
DirectoryWalk start_directory_walk(const Library& library, LibraryArea area, int32_t first_page);

enum DirectoryStep {
    DIRECTORY_RECORD,  // a record of the area's types; record_offset is where it starts
    DIRECTORY_DONE,    // the last record was read before
    DIRECTORY_BROKEN,  // a problem was added; the walk cannot go on
};
// Reads the next record and adds its entries (library.modules or .symbols)
// and its problems. For DIRECTORY_BROKEN the record holds the header bytes
// that were read, if any (record.length 0 when none).
DirectoryStep next_directory_record(FILE* stream, Library& library, DirectoryWalk& walk, ObjectRecord& record,
                                    long long& record_offset);
// After the last record: tests the zero fill up to the page's end and
// returns the next page.
int32_t finish_directory_walk(FILE* stream, Library& library, const DirectoryWalk& walk);

struct ModuleWalk {
    int32_t module;
    long long start;       // the module's first byte
    long long position;    // of the next record
    long long end;         // the end of the module's pages (or of the file)
    long long next_start;  // where the next module's pages, or the file, begin
};
ModuleWalk start_module_walk(const Library& library, size_t module);

enum ModuleStep {
    MODULE_RECORD,      // a whole record inside the module's pages
    MODULE_END,         // no more records: the rest of the pages is the stray byte and fill
    MODULE_CUT_SHORT,   // a record with L below 2, or past the module's pages
};
// Reads the module's next record. Never reads past the module's pages by
// more than the record's own length, nor past the file.
ModuleStep next_module_record(FILE* stream, ModuleWalk& walk, ObjectRecord& record, long long& record_offset);

// Where a module's object file ends, after its walk came to MODULE_END.
// The builder copies an object file whole, and the one stray byte that can
// follow its last whole record (the scan counts whole records only) comes
// with it: when the records end before the end of the module's pages, a
// non-zero byte right after them and only zero bytes after that; when they
// end exactly at the end of its pages, the first byte of the page after
// them, whatever its value, when the rest of that page is zero and no
// module begins there. The page count, which counts whole records, leaves
// that page out, and the next module begins a page later.
struct ModuleEnd {
    long long object_end;  // one past the object file's last byte
    long long fill_fault;  // the first non-zero byte after it on the module's pages, or -1
    bool extra_page;       // the stray byte begins a page past the page count
};
ModuleEnd find_module_end(FILE* stream, const ModuleWalk& walk);

// The offset of the first non-zero byte from `from` up to `to` (within the
// file), or -1 when they are all zero.
long long first_nonzero_byte(FILE* stream, long long from, long long to);

// True when the module's pages lie inside the file, after the directories
// and after those of every module before it. Only such modules are walked:
// their pages never overlap, so the walks together read the file at most
// about twice, however many entries name the same pages.
bool module_pages_sound(const Library& library, size_t module);

// Told each step of read_library and check_library_bodies as it is taken,
// for a report that shows the library as the reader walks it. Each call
// comes after the problems of the steps before it were added, so that the
// report can show them in the order they were found.
struct LibraryReadObserver {
    virtual ~LibraryReadObserver() = default;
    virtual void library_started() {}  // the file's length checked
    virtual void header_read(bool /*decoded*/) {}
    virtual void directory_starts(LibraryArea /*area*/, int32_t /*first_page*/) {}
    // DIRECTORY_RECORD, or DIRECTORY_BROKEN as the walk's last step.
    virtual void directory_record(DirectoryStep /*step*/, const ObjectRecord& /*record*/) {}
    // A module not walked (its pages are not sound) gets no further call.
    virtual void module_starts(size_t /*module*/, bool /*walked*/) {}
    virtual void module_record(const ObjectRecord& /*record*/, bool /*checksum_ok*/) {}
    // After the module's last checks; `record` is the one the last step read.
    virtual void module_ends(ModuleStep /*last_step*/, const ObjectRecord& /*record*/) {}
};

