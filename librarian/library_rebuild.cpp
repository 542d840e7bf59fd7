#include "library_rebuild.h"

#include <cstring>
#include <string>
#include <vector>

#include "builder_run.h"
#include "checked_io.h"
#include "library_input.h"
#include "library_reader.h"
#include "library_soundness.h"
#include "module_copy.h"
#include "platform.h"
#include "report_output.h"

namespace {

// The object files of the new library in its order, and what the build's
// messages call each: "all.lib(UART)" for a copy of module UART of
// all.lib, the path itself for the user's own.
struct NewLibraryFiles {
    std::vector<std::string> paths;
    std::vector<std::string> shown_names;
};

bool copy_to_file(FILE* library_stream, const Library& library, size_t module, const std::string& path)
{
    FILE* out = open_file(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool copied = copy_module_object(library_stream, library, module, out);
    return close_stream(out) && copied;
}

bool copy_kept_modules(FILE* library_stream, const Library& library, const char* library_name,
                       const std::vector<NewLibraryPart>& parts, NewLibraryFiles& files)
{
    int kept = 0;
    for (const NewLibraryPart& part : parts) {
        if (part.module < 0)
            continue;
        if (!module_sound(library, static_cast<size_t>(part.module),
                          library_module_name(library, static_cast<size_t>(part.module))))
            return false;
        ++kept;
    }
    const std::string folder = kept > 0 ? make_private_folder(kept) : std::string();
    if (kept > 0 && folder.empty()) {
        fprintf(stderr, "can't create temporary folder.\n");
        return false;
    }
    int copies = 0;
    for (const NewLibraryPart& part : parts) {
        if (part.module < 0) {
            files.paths.push_back(part.object_file);
            files.shown_names.push_back(std::string());
            continue;
        }
        const size_t module = static_cast<size_t>(part.module);
        const std::string path = private_file_path(folder, copies++);
        if (!copy_to_file(library_stream, library, module, path)) {
            fprintf(stderr, "can't write temporary file.\n");
            return false;
        }
        files.paths.push_back(path);
        files.shown_names.push_back(std::string(library_name) + "(" +
                                    shown_name(library_module_name(library, module)) + ")");
    }
    return true;
}

int build_new_library(const char* library_name, const NewLibraryFiles& files)
{
    // In the shape of a command line, as the build takes its names.
    std::vector<char*> names{nullptr, const_cast<char*>(library_name)};
    std::vector<const char*> shown{};
    for (size_t i = 0; i < files.paths.size(); ++i) {
        names.push_back(const_cast<char*>(files.paths[i].c_str()));
        shown.push_back(files.shown_names[i].empty() ? nullptr : files.shown_names[i].c_str());
    }
    const int status = build_library_from(static_cast<int>(names.size()), names.data(), shown.data());
    remove_private_folder();
    return status;
}

}  // namespace

bool library_name_writable(const char* mode, const char* library_name)
{
    if (strcmp(library_name, "-") != 0)
        return true;
    fprintf(stderr, "%s writes the library, so it cannot be - (standard input).\n", mode);
    return false;
}

int rebuild_library(const char* library_name, const PartsChooser& choose)
{
    NewLibraryFiles files;
    const int status = with_library_input(library_name, "can't open %s.\n", [&](FILE* stream) {
        Library library;
        std::vector<NewLibraryPart> parts;
        if (!read_trusted_library(stream, library_name, library) || !choose(library, parts))
            return 1;
        return copy_kept_modules(stream, library, library_name, parts, files) ? 0 : 1;
    });
    if (status != 0) {
        remove_private_folder();
        return status;
    }
    return build_new_library(library_name, files);
}
