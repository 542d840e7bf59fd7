#include "library_rebuild.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "library_hints.h"
#include "library_input.h"
#include "library_layout.h"
#include "library_reader.h"
#include "library_soundness.h"
#include "report_output.h"

namespace {

bool kept_modules_sound(const Library& library, const std::vector<NewLibraryPart>& parts)
{
    for (const NewLibraryPart& part : parts) {
        const size_t module = static_cast<size_t>(part.module);
        if (part.module >= 0 && !module_sound(library, module, library_module_name(library, module)))
            return false;
    }
    return true;
}

// The build over the parts: a kept module is read from its pages of the
// open library, up to the end of its object file that the body check
// found, and its messages call it "all.lib(UART)".
int build_from_parts(FILE* library_stream, const Library& library, const char* library_name,
                     const std::vector<NewLibraryPart>& parts, LibraryTarget& target)
{
    std::vector<std::string> shown_names;
    std::vector<ObjectSource> sources;
    for (const NewLibraryPart& part : parts) {
        if (part.module < 0) {
            shown_names.push_back(std::string());
            sources.push_back(part.source);
            continue;
        }
        const size_t module = static_cast<size_t>(part.module);
        const long long from = static_cast<long long>(library.modules[module].first_page) * page_size;
        shown_names.push_back(std::string(library_name) + "(" + shown_name(library_module_name(library, module)) +
                              ")");
        sources.push_back(ObjectSource{library_stream, from, library.modules[module].object_end - from});
    }
    // In the shape of a command line, as the build takes its names.
    std::vector<char*> names{nullptr, const_cast<char*>(library_name)};
    std::vector<const char*> shown;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool kept = parts[i].module >= 0;
        names.push_back(const_cast<char*>(kept ? shown_names[i].c_str() : parts[i].object_file));
        shown.push_back(kept ? shown_names[i].c_str() : nullptr);
    }
    return build_library_from(static_cast<int>(names.size()), names.data(), shown.data(), sources.data(), target,
                              library_stream);
}

}  // namespace

bool library_name_writable(const char* mode, const char* library_name)
{
    if (strcmp(library_name, "-") != 0)
        return true;
    fprintf(stderr, "%s writes the library, so it cannot be - (standard input).\n", mode);
    return false;
}

int rebuild_library(const char* library_name, LibraryTarget& target, const PartsChooser& choose)
{
    // Opened here, not by with_library_input: the build closes it once the
    // new library is written.
    errno = 0;
    FILE* stream = open_library_input(library_name);
    if (stream == nullptr) {
        print_cannot_open(library_name, errno);
        return 1;
    }
    Library library;
    std::vector<NewLibraryPart> parts;
    if (!read_trusted_library(stream, library_name, library, PAST_LIMITS_AS_BUILD) || !choose(library, parts) ||
        !kept_modules_sound(library, parts)) {
        fclose(stream);  // read only: nothing is lost if the close fails
        return 1;
    }
    return build_from_parts(stream, library, library_name, parts, target);
}
