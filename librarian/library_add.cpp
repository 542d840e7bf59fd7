#include <string>
#include <vector>

#include "builder_run.h"
#include "library_output.h"
#include "library_modes.h"
#include "library_reader.h"
#include "library_rebuild.h"
#include "library_soundness.h"

namespace {

// Two files of one module name would make a library in which the second
// cannot be told from the first by name.
bool module_names_distinct(const std::vector<std::string>& module_names, char** object_files)
{
    for (size_t i = 0; i < module_names.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (module_names[i] == module_names[j]) {
                fprintf(stderr, "%s and %s both hold module %s%s", object_files[j], object_files[i],
                        module_names[i].c_str(), nothing_written);
                return false;
            }
    return true;
}

// A library is read and changed. Anything else at the name (nothing, an
// empty file, a device, an object file, any other file) is the plain
// build's affair, which writes a new library or refuses to overwrite what
// is there, with its own messages.
bool holds_library(const char* library_name)
{
    const LibraryNameHolds holds = what_library_name_holds(library_name);
    // An unreadable file is refused with the reading modes' message.
    return holds == NAME_HOLDS_LIBRARY || holds == NAME_HOLDS_UNREADABLE;
}

// The old library's modules in its order, each that an object file's module
// of the same name replaces taken at its place (the first of that name; any
// later one goes), then the object files whose modules are new, in the
// order given.
std::vector<NewLibraryPart> parts_after_adding(const Library& library, const std::vector<std::string>& module_names,
                                               char** object_files, const std::vector<ObjectSource>& sources)
{
    std::vector<NewLibraryPart> parts;
    std::vector<bool> placed(module_names.size(), false);
    for (size_t k = 0; k < library.modules.size(); ++k) {
        const std::string name = library_module_name(library, k);
        size_t j = 0;
        while (j < module_names.size() && module_names[j] != name)
            ++j;
        if (j == module_names.size())
            parts.push_back({static_cast<long long>(k), nullptr, ObjectSource{nullptr, 0, 0}});
        else if (!placed[j]) {
            parts.push_back({-1, object_files[j], sources[j]});
            placed[j] = true;
        }
    }
    for (size_t j = 0; j < module_names.size(); ++j)
        if (!placed[j])
            parts.push_back({-1, object_files[j], sources[j]});
    return parts;
}

// The copies of piped object files that the first scan made.
void close_copies(const std::vector<ObjectSource>& sources)
{
    for (const ObjectSource& source : sources)
        if (source.stream != nullptr)
            fclose(source.stream);  // read only since written: nothing is lost
}

int add_to_library(const char* library_name, int object_count, char** object_files, LibraryTarget& target,
                   std::vector<ObjectSource>& sources)
{
    // The object files alone first, as a build of them would scan them.
    std::vector<char*> names{nullptr, const_cast<char*>(library_name)};
    names.insert(names.end(), object_files, object_files + object_count);
    std::vector<std::string> module_names;
    if (!scan_object_files(static_cast<int>(names.size()), names.data(), module_names, sources) ||
        !module_names_distinct(module_names, object_files))
        return 1;
    if (!holds_library(library_name))
        return build_library_from(static_cast<int>(names.size()), names.data(), nullptr, sources.data(), target,
                                  nullptr);
    return rebuild_library(library_name, target, [&](const Library& library, std::vector<NewLibraryPart>& parts) {
        parts = parts_after_adding(library, module_names, object_files, sources);
        return true;
    });
}

}  // namespace

int run_library_add(const char* library_name, int object_count, char** object_files)
{
    if (!library_name_writable("--add", library_name))
        return 1;
    // Locked before the library is first looked at: a run that changes it
    // meanwhile would be lost.
    LibraryTarget target{};
    take_library_target(target, library_name);
    std::vector<ObjectSource> sources;
    const int status = add_to_library(library_name, object_count, object_files, target, sources);
    close_copies(sources);
    release_library_target(target);
    return status;
}
