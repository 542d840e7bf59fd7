#include "library_output.h"

#include "builder_tables.h"
#include "checked_io.h"
#include "object_scan.h"
#include "platform.h"
#include "stream_buffers.h"

LibraryTarget choose_library_target(const char* name)
{
    // A rename would put a file in the place of a link instead of writing
    // where it leads, give one of several hard links a file of its own, and
    // cannot put a file in the place of a device.
    const PathInfo at_name = path_info(name);
    if (at_name.kind == PATH_ABSENT || (at_name.kind == PATH_REGULAR && at_name.link_count == 1))
        return REPLACE_ATOMICALLY;
    return WRITE_IN_PLACE;
}

bool holds_object_file(const char* name)
{
    if (!leads_to_regular_file(name))
        return false;
    const int32_t modules = module_count;
    const int32_t symbols = symbol_count;
    reset_builder_tables();
    const bool accepted = scan_object(0, name) == SCAN_OK;
    reset_builder_tables();
    module_count = modules;
    symbol_count = symbols;
    return accepted;
}

bool open_library_file(LibraryFile& library, const char* name, LibraryTarget target)
{
    library.stream = nullptr;
    library.name = name;
    library.temporary_path.clear();
    library.removable = false;
    // Written there, the library would vanish into the device.
    if (is_reserved_device_path(name))
        return false;
    if (target == REPLACE_ATOMICALLY) {
        hold_ending_signals();
        library.stream = create_file_beside(name, library.temporary_path);
        if (library.stream != nullptr)
            remove_on_signal(library.temporary_path.c_str());
        release_ending_signals();
        if (library.stream != nullptr) {
            give_library_file_buffer(library.stream);
            return true;
        }
    }
    library.stream = open_file(name, "wb");
    if (library.stream == nullptr)
        return false;
    give_library_file_buffer(library.stream);
    // Never a device such as /dev/full, a pipe, or the target behind a link.
    library.removable = path_info(name).kind == PATH_REGULAR;
    return true;
}

void discard_library_file(LibraryFile& library)
{
    if (library.stream != nullptr)
        fclose(library.stream);
    library.stream = nullptr;
    if (!library.temporary_path.empty()) {
        remove_file(library.temporary_path.c_str());
        forget_on_signal();
        library.temporary_path.clear();
    } else if (library.removable) {
        remove_file(library.name);
    }
}

bool finish_library_file(LibraryFile& library)
{
    FILE* closing = library.stream;
    library.stream = nullptr;
    if (!close_stream(closing)) {
        discard_library_file(library);
        return false;
    }
    if (library.temporary_path.empty())
        return true;
    if (!replace_file(library.temporary_path.c_str(), library.name)) {
        discard_library_file(library);
        return false;
    }
    // After the rename: a signal now finds nothing at the old path to remove.
    forget_on_signal();
    library.temporary_path.clear();
    return true;
}
