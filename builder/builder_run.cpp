#include "builder_run.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "builder_tables.h"
#include "checked_io.h"
#include "library_layout.h"
#include "library_writer.h"
#include "object_scan.h"
#include "ordering.h"
#include "platform.h"
#include "stream_buffers.h"
#include "subcommand_file.h"

namespace {

constexpr char subcommand_prefix[] = "-sub=";
constexpr int subcommand_prefix_size = sizeof subcommand_prefix - 1;
constexpr int prefix_fold_limit = 6;

// No default: a new scan result without a message does not compile quietly.
// SCAN_OK has none; it is never printed.
const char* scan_message(ScanResult result)
{
    switch (result) {
    case SCAN_OK: break;
    case SCAN_CANNOT_OPEN: return "\ncan't open %s.\n";
    case SCAN_UNSUPPORTED: return "\n%s is unsupported file type.\n";
    case SCAN_POOL_FULL: return "\nstrings buffer overflow in %s.\n";
    case SCAN_TOO_MANY_SYMBOLS: return "\nexport symbol counter overflow in %s.\n";
    case SCAN_NO_EXPORTS: return "\nno export symbols in %s.\n";
    }
    return "\n%s is unsupported file type.\n";
}

// The prefix test works on a scratch copy at the start of string_pool,
// which pool_fill does not count.
bool is_subcommand_argument(const char* argument)
{
    strncpy(string_pool, argument, string_pool_size - 1);
    for (int i = 0; i < prefix_fold_limit && string_pool[i] != '\0'; ++i)
        if (string_pool[i] >= 'A' && string_pool[i] <= 'Z')
            string_pool[i] = static_cast<char>(string_pool[i] - 'A' + 'a');
    return strncmp(string_pool, subcommand_prefix, subcommand_prefix_size) == 0;
}

// Only a plain regular file may be removed after a failed write: never a
// device such as /dev/full, a pipe, or the target behind a link.
bool is_plain_regular_file(const char* name)
{
    return path_info(name).kind == PATH_REGULAR;
}

int temporary_file_failure()
{
    fprintf(stderr, "can't write temporary file.\n");
    return 1;
}

int cannot_create_temporary_file()
{
    fprintf(stderr, "can't create temporaly file.\n");
    return 1;
}

// The library file once created: its name (still valid after append_file
// has reused string_pool) and whether a failure may remove it.
struct LibraryFile {
    FILE* stream;
    const char* name;
    bool removable;
};

void remove_partial_library(LibraryFile& library)
{
    if (library.stream != nullptr)
        fclose(library.stream);
    library.stream = nullptr;
    if (library.removable)
        remove(library.name);
}

int library_failure(LibraryFile& library, int32_t result)
{
    if (result == TEMPORARY_READ_FAILED)
        temporary_file_failure();
    else
        fprintf(stderr, "can't write %s\n", library.name);
    remove_partial_library(library);
    return 1;
}

}  // namespace

void print_usage()
{
    fprintf(stderr, "usage:\n\torvex libfile objfile1 [ objfile2 ... ]\n\torvex -sub=subcmdfile\n");
}

int run_builder(int argc, char** argv)
{
    fprintf(stderr, "Orvex object module library builder\n");

    const char* const* names = argv;
    int32_t name_count = argc;
    static const char* name_list[name_list_size];
    // A name from a subcommand file is at most 31 bytes; this copy outlives
    // the pool's reuse as a copy buffer.
    static char library_name_copy[32];

    if (argc == 2) {
        if (!is_subcommand_argument(argv[1])) {
            print_usage();
            return 1;
        }
        const char* subcommand_file = argv[1] + subcommand_prefix_size;
        name_count = read_subcommand_file(subcommand_file, name_list);
        if (name_list[1] == nullptr || name_list[1][0] == '\0') {
            fprintf(stderr, "no 'output' in %s.\n", subcommand_file);
            return 1;
        }
        if (name_count == 2) {
            fprintf(stderr, "no 'input' in %s.\n", subcommand_file);
            return 1;
        }
        snprintf(library_name_copy, sizeof library_name_copy, "%s", name_list[1]);
        name_list[1] = library_name_copy;
        names = name_list;
    }

    if (name_count < 3) {
        print_usage();
        return 1;
    }
    if (name_count > name_list_size) {
        fprintf(stderr, "too many object files\n");
        return 1;
    }

    for (int32_t i = 0; i + 2 < name_count; ++i) {
        const ScanResult result = scan_object(i, names[i + 2]);
        if (result != SCAN_OK) {
            fprintf(stderr, scan_message(result), names[i + 2]);
            return 1;
        }
    }
    module_count = name_count - 2;

    order_modules();
    order_symbols();

    FILE* body_file = open_temporary_file();
    if (body_file == nullptr)
        return cannot_create_temporary_file();
    give_body_file_buffer(body_file);
    int32_t failed_module = 0;
    int32_t body_pages = 0;
    switch (write_module_bodies(body_file, &failed_module, &body_pages)) {
    case BODIES_OK: break;
    case BODIES_CANNOT_OPEN:
        fprintf(stderr, "\ncan't open %s.\n", module_table[failed_module].path);
        return 1;
    case BODIES_CHANGED:
        fprintf(stderr, "\n%s changed while building.\n", module_table[failed_module].path);
        return 1;
    case BODIES_TOO_LARGE:
        fprintf(stderr, "library file too large\n");
        return 1;
    default:
        return temporary_file_failure();
    }
    if (!flush_stream(body_file))
        return temporary_file_failure();

    FILE* symbol_directory_file = open_temporary_file();
    if (symbol_directory_file == nullptr)
        return cannot_create_temporary_file();
    // 0 (a name that no record could hold) cannot come from scanned files.
    const int32_t symbol_directory_size = write_symbol_directory(symbol_directory_file);
    if (symbol_directory_size <= 0 || !flush_stream(symbol_directory_file))
        return temporary_file_failure();

    FILE* module_directory_file = open_temporary_file();
    if (module_directory_file == nullptr)
        return cannot_create_temporary_file();
    const int32_t module_directory_size = write_module_directory(symbol_directory_size, 0, module_directory_file);
    if (module_directory_size <= 0 ||
        write_module_directory(symbol_directory_size, module_directory_size, module_directory_file) !=
            module_directory_size ||
        !flush_stream(module_directory_file))
        return temporary_file_failure();

    // First page and page count are 16-bit: refuse what they cannot address.
    const int64_t library_pages =
        1 + int64_t(module_directory_size / page_size) + symbol_directory_size / page_size + body_pages;
    if (library_pages > max_library_pages) {
        fprintf(stderr, "library file too large\n");
        return 1;
    }

    LibraryFile library{nullptr, names[1], false};
    library.stream = open_file(library.name, "wb");
    if (library.stream == nullptr) {
        fprintf(stderr, "can't create %s\n", library.name);
        return 1;
    }
    give_library_file_buffer(library.stream);
    library.removable = is_plain_regular_file(library.name);

    int32_t result = write_library_header(module_directory_size, library.stream);
    // From here on string_pool is the copy buffer: no name is read from it.
    if (result == LIBRARY_OK)
        result = append_file(library.stream, module_directory_file);
    if (result == LIBRARY_OK)
        result = append_file(library.stream, symbol_directory_file);
    if (result == LIBRARY_OK)
        result = append_file(library.stream, body_file);
    if (result != LIBRARY_OK)
        return library_failure(library, result);

    FILE* closing = library.stream;
    library.stream = nullptr;
    if (!close_stream(closing))
        return library_failure(library, LIBRARY_WRITE_FAILED);
    // Every temporary file is closed, whichever fails.
    const bool module_directory_closed = close_stream(module_directory_file);
    const bool symbol_directory_closed = close_stream(symbol_directory_file);
    const bool body_closed = close_stream(body_file);
    if (!(module_directory_closed && symbol_directory_closed && body_closed))
        return library_failure(library, TEMPORARY_READ_FAILED);
    return 0;
}
