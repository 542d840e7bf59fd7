/*
 * Writes modules of a library out as separate object files, either those named or, without names,
 * all of them. The library is read, then every chosen module is tested before any file is created,
 * so a refusal leaves the folder untouched. The accepted list then drives the writing, in library
 * order. A write that fails ends the run, and files finished before it remain.
 */
#include <cstring>
#include <string>
#include <vector>

#include "checked_io.h"
#include "device_names.h"
#include "library_modes.h"
#include "library_reader.h"
#include "lower_case.h"
#include "object_file.h"
#include "platform.h"

namespace {

constexpr char object_suffix[] = ".obj";

// Names equal but for the case of their letters: one file on Windows and
// macOS, so they count as one here everywhere.
bool same_file_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_case_of(a[i]) != lower_case_of(b[i]))
            return false;
    return true;
}

// One accepted module: its index in library.modules, the file to write, and what measure_module
// found. records_end is an offset in the library, not a length, and serves as the end of the
// copied range.
struct Chosen {
    size_t module;
    std::string file_name;
    long long records_end;
    long long stray_bytes;
};

// Copies [from, to) of the library into the new file.
bool copy_module(FILE* library_stream, long long from, long long to, FILE* out)
{
    if (fseek(library_stream, static_cast<long>(from), SEEK_SET) != 0)
        return false;
    char chunk[4096];
    // A range of 10000 bytes goes in pieces of 4096, 4096 and 1808. A short read is a failure, so
    // a library that ends early cannot pass as a complete module.
    for (long long left = to - from; left > 0;) {
        const size_t wanted = left < static_cast<long long>(sizeof chunk) ? static_cast<size_t>(left) : sizeof chunk;
        if (fread(chunk, 1, wanted, library_stream) != wanted || !write_bytes(out, chunk, wanted))
            return false;
        left -= static_cast<long long>(wanted);
    }
    return true;
}

// The file appears under its name only when it is complete: written beside,
// then put in the place of whatever stood there (a link included).
bool write_module_file(FILE* library_stream, const Library& library, const Chosen& chosen)
{
    std::string temporary;
    FILE* out = create_file_beside(chosen.file_name.c_str(), temporary);
    if (out == nullptr)
        return false;
    // From here until forget_on_signal an ending signal also removes the temporary file. The
    // registration is dropped only after the file has been renamed or removed.
    remove_on_signal(temporary.c_str());
    // Pages are 256 bytes: a module at page 3 starts at 768, and with records_end at 1000 its file
    // gets 232 bytes, without the padding of the last page.
    const long long from = static_cast<long long>(library.modules[chosen.module].first_page) * 256;
    bool written = copy_module(library_stream, from, chosen.records_end, out);
    // The close comes first in the condition so that it also happens after a failed copy. Its own
    // failure counts too, as buffered bytes may not have reached the file, and then the old file
    // is not replaced.
    written = close_stream(out) && written;
    written = written && replace_file(temporary.c_str(), chosen.file_name.c_str());
    if (!written)
        remove_file(temporary.c_str());
    forget_on_signal();
    return written;
}

// Every test that can refuse the run, before the first file is written.
bool choose_modules(FILE* stream, const Library& library, const char* library_name, int name_count, char** names,
                    std::vector<Chosen>& chosen)
{
    std::vector<bool> taken(library.modules.size(), false);
    for (int n = 0; n < name_count; ++n) {
        bool found = false;
        // The search does not stop at the first match, so every module of that name is marked. A
        // name given twice marks the same modules again and adds no second copy.
        for (size_t k = 0; k < library.modules.size(); ++k)
            if (library_module_name(library, k) == names[n]) {
                found = true;
                taken[k] = true;
            }
        if (!found) {
            fprintf(stderr, "no module %s in %s; nothing was written.\n", names[n], library_name);
            return false;
        }
    }
    for (size_t k = 0; k < library.modules.size(); ++k) {
        if (name_count > 0 && !taken[k])
            continue;
        const std::string name = library_module_name(library, k);
        if (!is_safe_module_file_name(name.data(), name.size())) {
            fprintf(stderr, "module #%d \"%s\" cannot be a file name in this folder; nothing was written.\n",
                    static_cast<int>(k),
                    shown_name(name).c_str());
            return false;
        }
        const bool sound = module_pages_sound(library, k);
        // A module with unsound pages is not measured; the substitute has cut_short set, which
        // leads to the refusal below.
        const ModuleExtent extent = sound ? measure_module(stream, library, k) : ModuleExtent{0, true, 0};
        if (extent.cut_short) {
            fprintf(stderr, "module #%d %s is damaged (orvex --check tells where); nothing was written.\n",
                    static_cast<int>(k),
                    shown_name(name).c_str());
            return false;
        }
        chosen.push_back({k, name + object_suffix, extent.records_end, extent.stray_bytes});
    }
    // Compares each pair once. Modules A and a clash here, as do two modules of the same name,
    // since the second file would replace the first.
    for (size_t i = 0; i < chosen.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (same_file_name(chosen[i].file_name, chosen[j].file_name)) {
                fprintf(stderr, "modules #%d and #%d would both be written to %s; nothing was written.\n",
                        static_cast<int>(chosen[j].module), static_cast<int>(chosen[i].module), chosen[i].file_name.c_str());
                return false;
            }
    return true;
}

}  // namespace

bool is_safe_module_file_name(const char* name, size_t length)
{
    if (length == 0 || (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.'))
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        // Leaves the printable ASCII characters without space, separators and colon. Bytes above
        // 127 are refused whether char is signed (negative, so below the space) or unsigned (above
        // the tilde).
        if (c <= ' ' || c > '~' || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return !is_device_file_name(name, length);
}

int run_library_extract(const char* library_name, int module_name_count, char** module_names)
{
    FILE* stream = open_object_file(library_name);
    if (stream == nullptr) {
        fprintf(stderr, "can't open %s.\n", library_name);
        return 1;
    }
    Library library;
    std::vector<Chosen> chosen;
    if (!read_library(stream, library)) {
        fprintf(stderr, "%s is not a readable library (orvex --check tells why).\n", library_name);
        fclose(stream);
        return 1;
    }
    if (!choose_modules(stream, library, library_name, module_name_count, module_names, chosen)) {
        fclose(stream);
        return 1;
    }
    int status = 0;
    for (const Chosen& one : chosen) {
        if (!write_module_file(stream, library, one)) {
            fprintf(stderr, "can't write %s.\n", one.file_name.c_str());
            status = 1;
            break;
        }
        // Left-out bytes are reported but do not change the exit status.
        if (one.stray_bytes > 0)
            fprintf(stderr, "%s: %lld non-zero bytes after the module's last record were left out.\n",
                    one.file_name.c_str(), one.stray_bytes);
    }
    fclose(stream);
    return status;
}
