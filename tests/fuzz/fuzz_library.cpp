// The library reader, orvex --check and --list and sivrak --library over
// any bytes, and over libraries that the builder writes from fuzzed objects.
//
// Input: one mode byte, then
//   mode even: the bytes of a library file. The reader, the check, the list
//     and the library view run to their ends (no crash, no read past the
//     file, bounded time), the check's status and the view's agree with the
//     reader's problems, the list fails exactly when the reader finds a
//     problem without walking the module bodies, and a module walked alone
//     ends where the check's walk found it to end. Then, on the bytes as a
//     file in a private folder, orvex --delete of its first module and
//     --add of a small object file: each refuses and leaves the file as it
//     was, or leaves an intact library with the modules it should have.
//     Their messages go to /dev/null (set FUZZ_LIBRARY_MESSAGES to see
//     them, and the report of a fault found inside them).
//   mode odd: up to 8 object files (split_pieces), their checksums made
//     right, with the stray byte after their whole records that the scan
//     lets pass; when every scan accepts its file the library is written as
//     the run writes it, and then --check must find it intact, the view and
//     the list must exit 0, and every module's object file must end exactly
//     where the given one does.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../object_bytes.h"
#include "builder_tables.h"
#include "fuzz_support.h"
#include "json_check.h"
#include "library_modes.h"
#include "library_reader.h"
#include "library_one_pass.h"
#include "library_view.h"
#include "library_writer.h"
#include "object_scan.h"
#include "ordering.h"
#include "platform.h"

namespace {

constexpr size_t max_objects = 8;

// A real file, as the reports' writes need one, emptied at every use.
FILE* sink()
{
    static FILE* stream = open_temporary_file();
    FUZZ_CHECK(stream != nullptr);
    fflush(stream);
    FUZZ_CHECK(ftruncate(fileno(stream), 0) == 0);
    rewind(stream);
    return stream;
}

// A real file, so that the reader sees the size that the file system records.
FILE* file_of(const uint8_t* bytes, size_t size)
{
    FILE* stream = open_temporary_file();
    FUZZ_CHECK(stream != nullptr);
    FUZZ_CHECK(size == 0 || fwrite(bytes, 1, size, stream) == size);
    FUZZ_CHECK(fflush(stream) == 0);
    rewind(stream);
    return stream;
}

void change_library(const uint8_t* data, size_t size, const Library& read);

// Where a walk of the module alone finds its object file to end, or 0 when
// a record is cut short.
long long object_end_alone(FILE* stream, const Library& library, size_t module)
{
    ModuleWalk walk = start_module_walk(library, module);
    ObjectRecord record;
    long long record_offset = 0;
    ModuleStep step;
    while ((step = next_module_record(stream, walk, record, record_offset)) == MODULE_RECORD) {
    }
    return step == MODULE_END ? find_module_end(stream, walk).object_end : 0;
}

void run_on_any_bytes(const uint8_t* data, size_t size)
{
    FILE* stream = file_of(data, size);
    Library library;
    const bool readable = read_library(stream, library);
    const long long problems_before_bodies = library.problem_count;
    if (readable)
        check_library_bodies(stream, library);
    // Where the check's walk found a module's object file to end, a walk of
    // that module alone finds it too.
    for (size_t k = 0; k < library.modules.size(); ++k)
        if (library.modules[k].object_end != 0)
            FUZZ_CHECK(object_end_alone(stream, library, k) == library.modules[k].object_end);
    FUZZ_CHECK(library.problems.size() <= library_problem_limit);
    FUZZ_CHECK(static_cast<long long>(library.problems.size()) <= library.problem_count);
    for (const LibraryProblem& problem : library.problems)
        FUZZ_CHECK(!describe_library_problem(library, problem).empty());
    FUZZ_CHECK(check_library(stream, "fuzz.lib", sink()) == (library.problem_count == 0 ? 0 : 1));
    FUZZ_CHECK(list_library(stream, "fuzz.lib", sink(), sink()) == (problems_before_bodies == 0 ? 0 : 1));
    FUZZ_CHECK(inspect_library(stream, "fuzz.lib", sink()) == (library.problem_count == 0 ? 0 : 1));
    // The JSON forms: the same verdicts, and a document whatever the bytes.
    CapturedText check_json, list_json;
    FUZZ_CHECK(check_library_json(stream, "fuzz.lib", check_json.stream) == (library.problem_count == 0 ? 0 : 1));
    FUZZ_CHECK(list_library_json(stream, "fuzz.lib", list_json.stream) == (problems_before_bodies == 0 ? 0 : 1));
    FUZZ_CHECK(is_json_document(check_json.text()));
    FUZZ_CHECK(is_json_document(list_json.text()));
    fclose(stream);
    change_library(data, size, library);
}

std::string work_folder()
{
    static std::string folder;
    if (folder.empty()) {
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (;;) {
            const std::filesystem::path candidate = base / ("fuzz_library_" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                folder = candidate.string();
                break;
            }
        }
        atexit([] { std::filesystem::remove_all(folder); });
    }
    return folder;
}


void write_whole(const std::string& path, const Bytes& bytes)
{
    FILE* out = fopen(path.c_str(), "wb");
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size());
    FUZZ_CHECK(fclose(out) == 0);
}

Bytes read_whole(const std::string& path)
{
    FILE* in = fopen(path.c_str(), "rb");
    FUZZ_CHECK(in != nullptr);
    Bytes bytes;
    for (int c; (c = getc(in)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    fclose(in);
    return bytes;
}

// Standard error to /dev/null for the length of a mode's run.
template <typename Mode>
int without_messages(Mode mode)
{
    static const bool shown = getenv("FUZZ_LIBRARY_MESSAGES") != nullptr;
    if (shown)
        return mode();
    fflush(stderr);
    const int kept = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    FUZZ_CHECK(kept >= 0 && null >= 0 && dup2(null, 2) == 2);
    close(null);
    const int status = mode();
    fflush(stderr);
    FUZZ_CHECK(dup2(kept, 2) == 2);
    close(kept);
    return status;
}

// The library's modules after the run: -1 when it is not intact.
long long intact_module_count(const std::string& path, const std::string& name, long long& named)
{
    FILE* stream = fopen(path.c_str(), "rb");
    FUZZ_CHECK(stream != nullptr);
    Library library;
    const bool readable = read_library(stream, library);
    if (readable)
        check_library_bodies(stream, library);
    fclose(stream);
    if (!readable || library.problem_count != 0)
        return -1;
    named = 0;
    for (size_t k = 0; k < library.modules.size(); ++k)
        if (library_module_name(library, k) == name)
            ++named;
    return static_cast<long long>(library.modules.size());
}

// --delete of the first module's name and --add of a module of another
// name on the library's bytes.
void change_library(const uint8_t* data, size_t size, const Library& read)
{
    const std::string library = work_folder() + "/changed.lib";
    const Bytes before(data, data + size);
    static std::string added_object;
    if (added_object.empty()) {
        added_object = work_folder() + "/added.obj";
        write_whole(added_object, object_module("FZADD", {"fz_added"}));
    }
    long long named = 0;

    std::string first = read.modules.empty() ? std::string("NONE") : library_module_name(read, 0);
    long long first_count = 0;
    for (size_t k = 0; k < read.modules.size(); ++k)
        if (library_module_name(read, k) == first)
            ++first_count;
    write_whole(library, before);
    char* deleted_names[] = {first.data()};
    if (without_messages([&] { return run_library_delete(library.c_str(), 1, deleted_names); }) == 0) {
        FUZZ_CHECK(intact_module_count(library, first, named) ==
                   static_cast<long long>(read.modules.size()) - first_count);
        FUZZ_CHECK(named == 0);
    } else {
        FUZZ_CHECK(read_whole(library) == before);
    }

    long long added_before = 0;
    for (size_t k = 0; k < read.modules.size(); ++k)
        if (library_module_name(read, k) == "FZADD")
            ++added_before;
    write_whole(library, before);
    char* added_names[] = {added_object.data()};
    if (without_messages([&] { return run_library_add(library.c_str(), 1, added_names); }) == 0) {
        // An empty file, or one that is no library, is the plain build's:
        // a library of the new module alone.
        const long long old_modules = size > 0 && data[0] == 0xE0 ? static_cast<long long>(read.modules.size()) : 0;
        FUZZ_CHECK(intact_module_count(library, "FZADD", named) == old_modules - added_before + 1);
        FUZZ_CHECK(named == 1);
    } else {
        FUZZ_CHECK(read_whole(library) == before);
    }
}

void run_on_built_library(const uint8_t* data, size_t size)
{
    reset_builder_tables();
    static std::string paths[max_objects];
    std::vector<Bytes> objects;
    for (const InputPiece& piece : split_pieces(data, size, max_objects))
        objects.push_back(with_checksums_made_right(piece, KEEP_ONE_STRAY_BYTE));
    for (size_t i = 0; i < objects.size(); ++i) {
        paths[i] = work_folder() + "/" + char('a' + i) + ".obj";
        write_whole(paths[i], objects[i]);
        if (scan_object(int32_t(i), paths[i].c_str()) != SCAN_OK) return;
    }
    module_count = int32_t(objects.size());
    order_modules();
    order_symbols();
    std::vector<int32_t> order(module_order, module_order + module_count);

    // The run's own plan, with its page limit, and its one writer.
    LibraryPlan plan{};
    if (plan_library(plan) != PLAN_OK) return;
    FILE* library = open_temporary_file();
    FUZZ_CHECK(library != nullptr);
    const bool built = write_library_in_one_pass(library, plan).result == ONE_PASS_OK && fflush(library) == 0;
    if (built) {
        Library read;
        FUZZ_CHECK(read_library(library, read));
        check_library_bodies(library, read);
        FUZZ_CHECK(read.problem_count == 0);
        FUZZ_CHECK(check_library(library, "built.lib", sink()) == 0);
        FUZZ_CHECK(inspect_library(library, "built.lib", sink()) == 0);
        FUZZ_CHECK(list_library(library, "built.lib", sink(), sink()) == 0);
        FUZZ_CHECK(read.modules.size() == objects.size());
        for (size_t k = 0; k < read.modules.size(); ++k) {
            const long long start = static_cast<long long>(read.modules[k].first_page) * 256;
            // The object file comes back whole, but for a stray byte of 0
            // inside a page, which cannot be told from the fill.
            const Bytes& object = objects[size_t(order[k])];
            const int32_t records = module_table[order[k]].byte_size;
            const bool zero_in_a_page =
                object.size() == size_t(records) + 1 && object.back() == 0 && records % 256 != 0;
            const long long expected = zero_in_a_page ? records : static_cast<long long>(object.size());
            FUZZ_CHECK(read.modules[k].object_end - start == expected);
        }
    }
    fclose(library);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    if (data[0] % 2 == 0)
        run_on_any_bytes(data + 1, size - 1);
    else
        run_on_built_library(data + 1, size - 1);
    return 0;
}
