#include "builder_run.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "builder_tables.h"
#include "checked_io.h"
#include "library_layout.h"
#include "library_one_pass.h"
#include "library_output.h"
#include "library_writer.h"
#include "lower_case.h"
#include "object_scan.h"
#include "ordering.h"
#include "platform.h"
#include "report_output.h"
#include "subcommand_file.h"

namespace {

constexpr char subcommand_prefix[] = "-sub=";
constexpr int subcommand_prefix_size = sizeof subcommand_prefix - 1;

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
    case SCAN_CANNOT_COPY: return "can't create temporaly file.\n";
    case SCAN_COPY_FAILED: return "can't write temporary file.\n";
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

// What the build reads object file i from where it is not the file at its
// name; see build_library_from.
const ObjectSource* object_sources = nullptr;

// The old library that the sources read from, closed as soon as the new
// one is written and before it takes the old one's place: Windows cannot
// replace a file that is open.
FILE* old_library = nullptr;

void close_old_library()
{
    if (old_library != nullptr)
        fclose(old_library);  // read only: nothing is lost if the close fails
    old_library = nullptr;
}

ScanResult scan_object_at(int32_t i, const char* name)
{
    if (object_sources == nullptr || object_sources[i].stream == nullptr)
        return scan_object(i, name);
    const ObjectSource& source = object_sources[i];
    if (!seek_to(source.stream, static_cast<long>(source.offset), SEEK_SET))
        return SCAN_CANNOT_OPEN;
    return scan_object_stream(i, name, source.stream, source.length, source.stream, source.offset);
}

// Every object file into the tables, then the name order; false after the
// first refusal's message.
bool scan_objects(const RunNames& run)
{
    for (int32_t i = 0; i + 2 < run.count; ++i) {
        const ScanResult result = scan_object_at(i, run.names[i + 2]);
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

// Only a library is replaced: the name holds an object file when the user
// left out the library's name, and any other file may be just as dear.
// False after a message.
bool library_name_accepted(const char* library_name)
{
    if (holds_object_file(library_name)) {
        fprintf(stderr, "\n%s is an object file; it is not overwritten.\n", message_name(library_name).c_str());
        return false;
    }
    const LibraryNameHolds holds = what_library_name_holds(library_name);
    // Opened in no way, for reading nor writing (another program holds it
    // without sharing, on Windows), it is not known to be no library.
    if (holds == NAME_HOLDS_UNREADABLE && !may_open_for_writing(library_name)) {
        fprintf(stderr, "\ncan't open %s; it is not overwritten.\n", message_name(library_name).c_str());
        return false;
    }
    if (holds == NAME_HOLDS_UNREADABLE || holds == NAME_HOLDS_OTHER_FILE) {
        fprintf(stderr, "\n%s is not a library file; it is not overwritten.\n", message_name(library_name).c_str());
        return false;
    }
    return true;
}

void print_object_refusal(const char* format, int32_t module)
{
    fprintf(stderr, format, object_message_name(module, module_table[module].path).c_str());
}

// The library from its plan into its output and then into its place;
// false after a message. The first failure met is the one reported: the
// name's own checks, then the output's creation, an object file changed
// or a write refused while the library is written, then putting it in
// place.
bool write_library(const char* library_name, LibraryTarget& target, const LibraryPlan& plan, FILE* temporary)
{
    if (!library_name_accepted(library_name)) {
        fclose(temporary);  // never written: nothing is lost
        return false;
    }
    LibraryOutput output;
    if (!open_library_output(output, target, temporary)) {
        fprintf(stderr, "can't create %s\n", message_name(library_name).c_str());
        return false;
    }
    const bool staged = output.staged != nullptr;
    const OnePassOutcome written = write_library_in_one_pass(output.stream, plan);
    close_old_library();
    if (written.result != ONE_PASS_OK || !flush_stream(output.stream)) {
        discard_library_output(output);
        if (written.result == ONE_PASS_OBJECT_CANNOT_OPEN)
            print_object_refusal("\ncan't open %s.\n", written.module);
        else if (written.result == ONE_PASS_OBJECT_CHANGED)
            print_object_refusal("\n%s changed while building.\n", written.module);
        else if (staged)
            fprintf(stderr, "can't write temporary file.\n");
        else
            fprintf(stderr, "can't write %s\n", message_name(library_name).c_str());
        print_left_behind(output.beside);
        return false;
    }
    switch (finish_library_output(output, planned_library_size(plan))) {
    case OUTPUT_OK: return true;
    case OUTPUT_CANNOT_CREATE: fprintf(stderr, "can't create %s\n", message_name(library_name).c_str()); break;
    case OUTPUT_WRITE_FAILED: fprintf(stderr, "can't write %s\n", message_name(library_name).c_str()); break;
    case OUTPUT_TEMPORARY_WRITE_FAILED: fprintf(stderr, "can't write temporary file.\n"); break;
    }
    print_left_behind(output.beside);
    return false;
}

// The library from the scanned and ordered tables; false after a message.
// `held` is the target that the caller has taken, or null.
bool build_library(const char* library_name, LibraryTarget* held)
{
    // The run's temporary file, made where the library's parts were once
    // staged: it takes the library first where it cannot go beside its name.
    FILE* temporary = open_temporary_file();
    if (temporary == nullptr) {
        fprintf(stderr, "can't create temporaly file.\n");
        return false;
    }
    LibraryPlan plan{};
    const PlanResult planned = plan_library(plan);
    if (planned != PLAN_OK) {
        fclose(temporary);  // never written: nothing is lost
        fprintf(stderr, planned == PLAN_TOO_LARGE ? "library file too large\n" : "can't write temporary file.\n");
        return false;
    }
    LibraryTarget own{};
    LibraryTarget& target = held != nullptr ? *held : own;
    if (held == nullptr)
        take_library_target(own, library_name);
    const bool built = write_library(library_name, target, plan, temporary);
    if (held == nullptr)
        release_library_target(own);
    return built;
}

}  // namespace

void print_banner() { fprintf(stderr, "Orvex object module library builder\n"); }

void print_usage()
{
    fprintf(stderr, "usage:\n\torvex libfile objfile1 [ objfile2 ... ]\n\torvex -sub=subcmdfile\n");
}

bool is_subcommand_argument(const char* argument)
{
    return same_but_for_case(std::string_view(argument).substr(0, subcommand_prefix_size), subcommand_prefix);
}

int run_builder(int argc, char** argv, BuildForm form)
{
    print_banner();
    RunNames run{};
    const bool built = take_names(argc, argv, form, run) && scan_objects(run) && build_library(run.names[1], nullptr);
    close_module_copies();
    return built ? 0 : 1;
}

void print_left_behind(const ReplacedFile& file)
{
    if (!file.left_behind.empty())
        fprintf(stderr, "can't remove %s\n", message_name(file.left_behind.c_str()).c_str());
}

int build_library_from(int argc, char** argv, const char* const* shown_names, const ObjectSource* sources,
                       LibraryTarget& target, FILE* read_until_written)
{
    reset_builder_tables();
    shown_object_names = shown_names;
    object_sources = sources;
    old_library = read_until_written;
    RunNames run{};
    const bool built =
        take_names(argc, argv, BUILD_FROM_NAMES, run) && scan_objects(run) && build_library(run.names[1], &target);
    shown_object_names = nullptr;
    object_sources = nullptr;
    close_old_library();
    close_module_copies();
    return built ? 0 : 1;
}

bool scan_object_files(int argc, char** argv, std::vector<std::string>& module_names,
                       std::vector<ObjectSource>& sources)
{
    reset_builder_tables();
    RunNames run{};
    const bool scanned = take_names(argc, argv, BUILD_FROM_NAMES, run) && scan_objects(run);
    module_names.clear();
    sources.clear();
    for (int32_t i = 0; scanned && i < module_count; ++i)
        module_names.push_back(module_table[i].name);
    // The copies of piped files go to the caller, for the build to read
    // again: their pipes cannot be.
    for (int32_t i = 0; scanned && i < module_count; ++i) {
        ModuleEntry& module = module_table[i];
        sources.push_back(module.owns_source ? ObjectSource{module.source, 0, module.content_length}
                                             : ObjectSource{nullptr, 0, 0});
        if (module.owns_source)
            module.owns_source = false;
    }
    reset_builder_tables();
    return scanned;
}
