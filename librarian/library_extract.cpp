#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "builder_run.h"
#include "library_hints.h"
#include "library_input.h"
#include "device_names.h"
#include "library_modes.h"
#include "library_reader.h"
#include "library_soundness.h"
#include "lower_case.h"
#include "module_copy.h"
#include "module_lookup.h"
#include "platform.h"
#include "replaced_file.h"
#include "report_output.h"

namespace {

constexpr char object_suffix[] = ".obj";

// Folder separators, the drive colon, and what Windows holds no file name
// with (its wildcards, redirections and quote).
const char never_in_file_names[] = "/\\:<>\"|?*";

struct Chosen {
    size_t module;
    std::string file_name;
};

// The file appears under its name only when it is complete: written beside,
// then put in the place of whatever stood there (a link included).
bool write_module_file(FILE* library_stream, const Library& library, const Chosen& chosen, ReplacedFile& out)
{
    if (!open_replaced_file(out, chosen.file_name.c_str(), REPLACE_ATOMICALLY))
        return false;
    if (!copy_module_object(library_stream, library, chosen.module, out.stream)) {
        discard_replaced_file(out);
        return false;
    }
    return finish_replaced_file(out);
}

// Every test of the modules that can refuse the run, before the first file
// is written.
// The file's name in the folder that the user chose, if any.
std::string in_folder(const char* folder, const std::string& file_name)
{
    if (folder == nullptr)
        return file_name;
    std::string path = folder;
    if (!path.empty() && strchr(folder_separators, path.back()) == nullptr)
        path += '/';
    return path + file_name;
}

bool choose_modules(FILE* library_stream, Library& library, const char* library_name, int name_count, char** names,
                    const ModuleChoice& choice, std::vector<Chosen>& chosen)
{
    std::vector<bool> taken;
    if (!mark_named_modules(library, library_name, name_count, names, nothing_written, taken, choice.by_number))
        return false;
    for (size_t k = 0; k < library.modules.size(); ++k) {
        if (name_count > 0 && !taken[k])
            continue;
        const std::string name = library_module_name(library, k);
        if (!is_safe_module_file_name(name.data(), name.size())) {
            fprintf(stderr, "module #%d \"%s\" cannot be a file name in this folder%s", static_cast<int>(k),
                    shown_name(name).c_str(), nothing_written);
            return false;
        }
        if (!chosen_module_sound(library_stream, library, k, name))
            return false;
        chosen.push_back({k, in_folder(choice.folder, name + object_suffix)});
    }
    for (size_t i = 0; i < chosen.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (same_but_for_case(chosen[i].file_name, chosen[j].file_name)) {
                fprintf(stderr, "modules #%d and #%d would both be written to %s%s", static_cast<int>(chosen[j].module),
                        static_cast<int>(chosen[i].module), chosen[i].file_name.c_str(), nothing_written);
                return false;
            }
    return true;
}

// Every destination, before the first file is written: none may be the
// library itself (by any path or link, and for "-" the file on standard
// input), stand in the way of a file, or be another name of a file that
// is there.
bool destinations_free(FILE* library_stream, const char* library_name, const std::vector<Chosen>& chosen)
{
    for (const Chosen& one : chosen) {
        const char* file = one.file_name.c_str();
        std::string real_name;
        if (is_library_input(library_stream, library_name, file))
            fprintf(stderr, "%s is the library %s itself%s", file, library_name, nothing_written);
        else if (!may_be_replaced(file))
            fprintf(stderr, "%s is a folder, a device or a file you may not write%s", file, nothing_written);
        else if (is_another_name(file, real_name))
            fprintf(stderr, "%s is another name of %s%s", file, real_name.c_str(), nothing_written);
        else
            continue;
        return false;
    }
    return true;
}

int write_modules(FILE* library_stream, const Library& library, const std::vector<Chosen>& chosen)
{
    for (const Chosen& one : chosen) {
        ReplacedFile out;
        errno = 0;
        if (!write_module_file(library_stream, library, one, out)) {
            print_cannot("write", one.file_name.c_str(), errno);
            print_left_behind(out);
            return 1;
        }
    }
    return 0;
}

// The folder that --extract writes into: one that is there, a link to one
// too, since the user named it.
bool folder_usable(const char* folder)
{
    if (folder == nullptr)
        return true;
    std::string target = folder;
    if (path_info(folder).kind == PATH_LINK && !final_link_target(folder, target))
        target = folder;
    if (*folder != '\0' && path_info(target.c_str()).kind == PATH_DIRECTORY)
        return true;
    fprintf(stderr, "%s is not a folder%s", folder, nothing_written);
    return false;
}

}  // namespace

bool is_safe_module_file_name(const char* name, size_t length)
{
    if (length == 0)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (c <= ' ' || c > '~' || strchr(never_in_file_names, c) != nullptr)
            return false;
    }
    return !is_device_file_name(name, length);
}

int run_library_extract(const char* library_name, int module_name_count, char** module_names,
                        const ModuleChoice& choice)
{
    if (!folder_usable(choice.folder))
        return 1;
    return with_library_input(library_name, print_cannot_open, [&](FILE* stream) {
        // Named modules are checked when chosen; all of them, in one walk.
        Library library;
        if (!read_trusted_library(stream, library_name, library, PAST_LIMITS_AS_DAMAGE,
                                  module_name_count > 0 ? BODIES_WHEN_CHOSEN : ALL_BODIES))
            return 1;
        std::vector<Chosen> chosen;
        if (!choose_modules(stream, library, library_name, module_name_count, module_names, choice, chosen) ||
            !destinations_free(stream, library_name, chosen))
            return 1;
        return write_modules(stream, library, chosen);
    });
}
