#include <vector>

#include "library_modes.h"
#include "library_reader.h"
#include "library_rebuild.h"
#include "library_soundness.h"
#include "module_lookup.h"

namespace {

// The modules that no name asks for, in library order; false after a
// message for a name that is no module's, or when none would be left.
bool parts_after_deleting(const Library& library, const char* library_name, int name_count, char** names,
                          std::vector<NewLibraryPart>& parts)
{
    std::vector<bool> deleted;
    if (!mark_named_modules(library, library_name, name_count, names, nothing_written, deleted))
        return false;
    for (size_t k = 0; k < library.modules.size(); ++k)
        if (!deleted[k])
            parts.push_back({static_cast<long long>(k), nullptr, ObjectSource{nullptr, 0, 0}});
    if (parts.empty()) {
        fprintf(stderr, "%s would be left without modules%s", library_name, nothing_written);
        return false;
    }
    return true;
}

}  // namespace

int run_library_delete(const char* library_name, int module_name_count, char** module_names)
{
    if (!library_name_writable("--delete", library_name))
        return 1;
    LibraryTarget target{};
    take_library_target(target, library_name);
    const int status =
        rebuild_library(library_name, target, [&](const Library& library, std::vector<NewLibraryPart>& parts) {
            return parts_after_deleting(library, library_name, module_name_count, module_names, parts);
        });
    release_library_target(target);
    return status;
}
