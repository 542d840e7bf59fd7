// The library builder from scan to written library: the input is split into
// up to 8 object files (split_pieces), every record's checksum byte is made
// right (the scan's refusals are fuzz_scan's business; here as many files
// as possible should reach the writers), and when every scan accepts its file
// the library is written as the run writes it, in one pass from its plan,
// and must be as long as the plan says. That library is read back by the tools' library
// reader, which must find no problem in its header and directories; every
// module entry's first page and page count, every symbol's module, and
// every module body must equal what the objects and the tables give.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "builder_tables.h"
#include "fuzz_support.h"
#include "library_one_pass.h"
#include "library_reader.h"
#include "library_writer.h"
#include "object_scan.h"
#include "ordering.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t page = 256;
constexpr size_t max_objects = 8;

std::string work_folder()
{
    static std::string folder;
    if (folder.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_builder_XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        folder = pattern;
        atexit([] { std::filesystem::remove_all(folder); });
    }
    return folder;
}

void write_whole(const std::string& path, const uint8_t* bytes, size_t size)
{
    FILE* out = fopen(path.c_str(), "wb");
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(size == 0 || fwrite(bytes, 1, size, out) == size);
    FUZZ_CHECK(fclose(out) == 0);
}

Bytes read_whole(const std::string& path)
{
    Bytes bytes;
    FILE* in = fopen(path.c_str(), "rb");
    FUZZ_CHECK(in != nullptr);
    uint8_t chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(in);
    return bytes;
}

size_t pages_of(size_t size) { return (size + page - 1) / page; }

// The bytes up to the end of the last whole record: an accepted file is
// whole records and at most one stray byte.
size_t whole_records_size(const InputPiece& piece)
{
    size_t at = 0;
    while (piece.size - at >= 2 && piece.bytes[at + 1] >= 2 && piece.bytes[at + 1] <= piece.size - at)
        at += piece.bytes[at + 1];
    FUZZ_CHECK(piece.size - at <= 1);
    return at;
}

// What the scans and the ordering left, taken before append_file reuses
// the pool as its copy buffer.
struct ScannedTables {
    std::vector<std::string> module_names;  // by module_table index
    std::vector<int> module_order;
    std::multiset<std::pair<int, std::string>> symbols;  // module position, name
};

ScannedTables snapshot_tables()
{
    ScannedTables tables;
    for (int32_t m = 0; m < module_count; ++m) {
        tables.module_names.push_back(module_table[m].name);
        tables.module_order.push_back(module_order[m]);
    }
    for (int32_t k = 0; k < module_count; ++k) {
        const ModuleEntry& module = module_table[module_order[k]];
        for (int32_t s = 0; s < module.export_count; ++s)
            tables.symbols.insert({k, symbol_table[module.first_symbol + s].name});
    }
    return tables;
}

void check_library(const std::string& library_path, const Bytes& lib, const std::vector<InputPiece>& objects,
                   const ScannedTables& tables)
{
    FUZZ_CHECK(lib.size() % page == 0 && lib.size() >= 4 * page);
    // The header, both directories, counts, orders and pages, by the tools'
    // reader; the bodies are compared with the objects below, since an
    // object may end in a stray byte that the reader would report.
    FILE* stream = fopen(library_path.c_str(), "rb");
    FUZZ_CHECK(stream != nullptr);
    Library library;
    FUZZ_CHECK(read_library(stream, library));
    fclose(stream);
    FUZZ_CHECK(library.problem_count == 0);
    FUZZ_CHECK(library.header.identifier_length == 8 && memcmp(&lib[34], "ORVEX-01", 8) == 0);
    FUZZ_CHECK(memcmp(&lib[3], "020916113234", 12) == 0 && memcmp(&lib[15], "020916113234", 12) == 0);
    FUZZ_CHECK(library.modules.size() == objects.size());
    for (const LibraryModule& module : library.modules)
        FUZZ_CHECK(memcmp(&lib[size_t(module.entry_offset)], "020916113234", 12) == 0);

    std::multiset<std::pair<int, std::string>> library_symbols;
    for (size_t i = 0; i < library.symbols.size(); ++i)
        library_symbols.insert({library.symbols[i].module_number, library_symbol_name(library, i)});
    FUZZ_CHECK(library_symbols == tables.symbols);

    // Module bodies, one after the other in directory order; entry k is the
    // object file module_order[k].
    size_t next_page = size_t(library.bodies_page);
    for (size_t k = 0; k < library.modules.size(); ++k) {
        const int m = tables.module_order[k];
        const InputPiece& object = objects.at(m);
        const LibraryModule& row = library.modules[k];
        FUZZ_CHECK(library_module_name(library, k) == tables.module_names[m]);
        FUZZ_CHECK(size_t(row.first_page) == next_page);
        FUZZ_CHECK(size_t(row.page_count) == pages_of(whole_records_size(object)));
        const size_t at = next_page * page;
        FUZZ_CHECK(at + object.size <= lib.size());
        FUZZ_CHECK(memcmp(&lib[at], object.bytes, object.size) == 0);
        next_page += pages_of(object.size);
        for (size_t i = at + object.size; i < next_page * page; ++i) FUZZ_CHECK(lib.at(i) == 0);
    }
    FUZZ_CHECK(next_page * page == lib.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reset_builder_tables();
    const std::string folder = work_folder();
    static std::string paths[max_objects];
    std::vector<Bytes> files;
    std::vector<InputPiece> objects;
    for (const InputPiece& piece : split_pieces(data, size, max_objects))
        files.push_back(with_checksums_made_right(piece, KEEP_STRAY_BYTES));
    for (const Bytes& file : files) objects.push_back({file.data(), file.size()});
    for (size_t i = 0; i < objects.size(); ++i) {
        paths[i] = folder + "/" + char('a' + i) + ".obj";
        write_whole(paths[i], objects[i].bytes, objects[i].size);
        if (scan_object(int32_t(i), paths[i].c_str()) != SCAN_OK) return 0;
    }
    module_count = int32_t(objects.size());
    order_modules();
    order_symbols();

    // The one pass that the run takes, with its plan of the pages.
    LibraryPlan plan{};
    FUZZ_CHECK(plan_library(plan) == PLAN_OK);
    const ScannedTables tables = snapshot_tables();
    const std::string library_path = folder + "/lib.lib";
    FILE* library = fopen(library_path.c_str(), "wb");
    FUZZ_CHECK(library != nullptr);
    FUZZ_CHECK(write_library_in_one_pass(library, plan).result == ONE_PASS_OK);
    FUZZ_CHECK(fclose(library) == 0);
    const Bytes lib = read_whole(library_path);
    FUZZ_CHECK(int64_t(lib.size()) == planned_library_size(plan));
    check_library(library_path, lib, objects, tables);
    return 0;
}
