#include "builder_run.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "builder_tables.h"
#include "checked_io.h"
#include "library_layout.h"
#include "library_one_pass.h"
#include "library_output.h"
#include "library_staging.h"
#include "library_writer.h"
#include "lower_case.h"
#include "object_scan.h"
#include "ordering.h"
#include "report_output.h"
#include "subcommand_file.h"

namespace {

constexpr char subcommand_prefix[] = "-sub=";
constexpr int subcommand_prefix_size = sizeof subcommand_prefix - 1;

void print_banner() { fprintf(stderr, "Orvex object module library builder\n"); }

// The names of the run in the shape of a command line: entry 1 the library
// file, entries 2 to count - 1 the object files.
struct RunNames {
    const char* const* names;
    int32_t count;
};

// A name read from a subcommand file is that file's content, so a message
// on a terminal shows it as content; a name from the command line stands as
// the user gave it.
bool names_from_subcommand_file = false;

std::string message_name(const char* name)
{
    return names_from_subcommand_file ? content_for(stderr, name) : std::string(name);
}

// What the messages call object file i (module_table[i]) where it is not
// its path; see build_library_from.
const char* const* shown_object_names = nullptr;

std::string object_message_name(int32_t index, const char* path)
{
    if (shown_object_names != nullptr && shown_object_names[index] != nullptr)
        return shown_object_names[index];
    return message_name(path);
}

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

// The names from the command line or from a subcommand file; false after a
// message, which ends the run.
bool take_names(int argc, char** argv, BuildForm form, RunNames& run)
{
    static const char* name_list[name_list_size];
    // The library's name outlives the pool's reuse as a copy buffer here.
    static char library_name_copy[subcommand_name_max + 1];

    run = RunNames{argv, argc};
    if (form == BUILD_FROM_SUBCOMMAND_FILE) {
        // Names after it would be left out of the library without a word.
        if (argc != 2) {
            print_usage();
            return false;
        }
        const char* subcommand_file = argv[1] + subcommand_prefix_size;
        run.count = read_subcommand_file(subcommand_file, name_list);
        if (run.count == SUBCOMMAND_REFUSED)
            return false;
        if (name_list[1] == nullptr) {
            fprintf(stderr, "no 'output' in %s.\n", subcommand_file);
            return false;
        }
        if (run.count == 2) {
            fprintf(stderr, "no 'input' in %s.\n", subcommand_file);
            return false;
        }
        snprintf(library_name_copy, sizeof library_name_copy, "%s", name_list[1]);
        name_list[1] = library_name_copy;
        run.names = name_list;
        names_from_subcommand_file = true;
    }
    if (run.count < 3) {
        print_usage();
        return false;
    }
    if (run.count > name_list_size) {
        fprintf(stderr, "too many object files\n");
        return false;
    }
    return true;
}

// Every object file into the tables, then the name order; false after the
// first refusal's message.
bool scan_objects(const RunNames& run)
{
    for (int32_t i = 0; i + 2 < run.count; ++i) {
        const ScanResult result = scan_object(i, run.names[i + 2]);
        if (result != SCAN_OK) {
            fprintf(stderr, scan_message(result), object_message_name(i, run.names[i + 2]).c_str());
            return false;
        }
    }
    module_count = run.count - 2;
    order_modules();
    order_symbols();
    return true;
}

bool stage_parts(StagedParts& parts)
{
    const StagingResult result = stage_library_parts(parts);
    switch (result) {
    case STAGING_OK: return true;
    case STAGING_CANNOT_CREATE_TEMPORARY: fprintf(stderr, "can't create temporaly file.\n"); return false;
    case STAGING_OBJECT_CANNOT_OPEN:
        fprintf(stderr, "\ncan't open %s.\n",
                object_message_name(parts.refused_module, module_table[parts.refused_module].path).c_str());
        return false;
    case STAGING_OBJECT_CHANGED:
        fprintf(stderr, "\n%s changed while building.\n",
                object_message_name(parts.refused_module, module_table[parts.refused_module].path).c_str());
        return false;
    case STAGING_TOO_LARGE: fprintf(stderr, "library file too large\n"); return false;
    case STAGING_TEMPORARY_WRITE_FAILED: fprintf(stderr, "can't write temporary file.\n"); return false;
    }
    return false;
}

// Only a library is replaced: the name holds an object file when the user
// left out the library's name, and any other file may be just as dear.
// False after a message. It comes after everything that the staging could
// refuse, and destroys the tables (holds_object_file).
bool library_name_accepted(const char* library_name)
{
    if (holds_object_file(library_name)) {
        fprintf(stderr, "\n%s is an object file; it is not overwritten.\n", message_name(library_name).c_str());
        return false;
    }
    if (!may_hold_a_library(library_name)) {
        fprintf(stderr, "\n%s is not a library file; it is not overwritten.\n", library_name);
        return false;
    }
    return true;
}

// The library file from the staged parts; false after a message.
bool write_library(const char* library_name, StagedParts& parts)
{
    const LibraryTarget target = choose_library_target(library_name);
    if (!library_name_accepted(library_name))
        return false;
    LibraryFile library;
    if (!open_library_file(library, library_name, target)) {
        fprintf(stderr, "can't create %s\n", message_name(library_name).c_str());
        return false;
    }
    switch (write_library_parts(library.stream, parts)) {
    case LIBRARY_OK: break;
    case LIBRARY_WRITE_FAILED:
        fprintf(stderr, "can't write %s\n", message_name(library_name).c_str());
        discard_library_file(library);
        return false;
    case TEMPORARY_READ_FAILED:
        fprintf(stderr, "can't write temporary file.\n");
        discard_library_file(library);
        return false;
    }
    if (!finish_library_file(library)) {
        fprintf(stderr, "can't write %s\n", message_name(library_name).c_str());
        return false;
    }
    return true;
}

enum OnePassOutcome : int32_t {
    ONE_PASS_BUILT = 0,
    ONE_PASS_REFUSED = 1,    // after a message
    ONE_PASS_NOT_TAKEN = 2,  // nothing printed, nothing left: the staged build decides
};

// The library from its plan into its new file beside the name, while the
// claim on the temporary-file area is held.
OnePassOutcome write_library_held(const char* library_name, const LibraryPlan& plan)
{
    LibraryFile library;
    if (!open_library_file_beside(library, library_name))
        return ONE_PASS_NOT_TAKEN;
    if (write_library_in_one_pass(library.stream, plan) != ONE_PASS_OK || !flush_stream(library.stream)) {
        discard_library_file(library);
        return ONE_PASS_NOT_TAKEN;
    }
    if (!library_name_accepted(library_name)) {
        discard_library_file(library);
        return ONE_PASS_REFUSED;
    }
    if (!finish_library_file(library)) {
        fprintf(stderr, "can't write %s\n", message_name(library_name).c_str());
        return ONE_PASS_REFUSED;
    }
    return ONE_PASS_BUILT;
}

// The library in one pass, into its new file beside the name, where the
// staged build would get as far as writing the library and replace it
// atomically: the library fits, nothing but a library or nothing stands at
// the name, the temporary-file area takes the parts (held while the
// library is written, as the staging holds them), and a new file can be
// made beside the name. Anything that goes wrong before the name's own
// checks, an object file changed or a write refused, discards the new
// file and leaves the build to the staging, which meets it again and
// reports it as it always has: which message wins never depends on the
// way taken.
OnePassOutcome build_in_one_pass(const char* library_name)
{
    LibraryPlan plan{};
    if (!plan_library(plan) || choose_library_target(library_name) != REPLACE_ATOMICALLY ||
        !may_hold_a_library(library_name))
        return ONE_PASS_NOT_TAKEN;
    StagedParts claim{};
    const OnePassOutcome outcome =
        claim_staging_area(claim, plan.body_pages * page_size, plan.symbol_directory_size,
                           plan.module_directory_size)
            ? write_library_held(library_name, plan)
            : ONE_PASS_NOT_TAKEN;
    close_staged_parts(claim);
    return outcome;
}

// The library from the scanned and ordered tables; false after a message.
bool build_library(const char* library_name)
{
    const OnePassOutcome one_pass = build_in_one_pass(library_name);
    if (one_pass != ONE_PASS_NOT_TAKEN)
        return one_pass == ONE_PASS_BUILT;
    StagedParts parts{};
    const bool built = stage_parts(parts) && write_library(library_name, parts);
    // On every path, not when the process ends: the librarian's modes go on
    // after a refusal.
    close_staged_parts(parts);
    return built;
}

}  // namespace

void print_usage()
{
    fprintf(stderr, "usage:\n\torvex libfile objfile1 [ objfile2 ... ]\n\torvex -sub=subcmdfile\n");
}

// The prefix test works on a scratch copy at the start of string_pool,
// which pool_fill does not count.
bool is_subcommand_argument(const char* argument)
{
    strncpy(string_pool, argument, string_pool_size - 1);
    fold_to_lower(string_pool, subcommand_prefix_size);
    return strncmp(string_pool, subcommand_prefix, subcommand_prefix_size) == 0;
}

int run_builder(int argc, char** argv, BuildForm form)
{
    print_banner();
    RunNames run{};
    if (!take_names(argc, argv, form, run) || !scan_objects(run) || !build_library(run.names[1]))
        return 1;
    return 0;
}

int refuse_orvex_option(const char* argument)
{
    print_banner();
    print_unknown_option(argument);
    print_usage();
    return 1;
}

int build_library_from(int argc, char** argv, const char* const* shown_names)
{
    reset_builder_tables();
    shown_object_names = shown_names;
    RunNames run{};
    const bool built =
        take_names(argc, argv, BUILD_FROM_NAMES, run) && scan_objects(run) && build_library(run.names[1]);
    shown_object_names = nullptr;
    return built ? 0 : 1;
}

bool scan_object_files(int argc, char** argv, std::vector<std::string>& module_names)
{
    reset_builder_tables();
    RunNames run{};
    const bool scanned = take_names(argc, argv, BUILD_FROM_NAMES, run) && scan_objects(run);
    module_names.clear();
    for (int32_t i = 0; scanned && i < module_count; ++i)
        module_names.push_back(module_table[i].name);
    reset_builder_tables();
    return scanned;
}
