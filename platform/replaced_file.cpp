#include "replaced_file.h"

#include <cerrno>

#include "checked_io.h"
#include "platform.h"

bool may_be_replaced(const char* name)
{
    const PathKind kind = path_info(name).kind;
    return kind == PATH_ABSENT || kind == PATH_LINK || (kind == PATH_REGULAR && may_open_for_writing(name));
}

namespace {

void start_replaced_file(ReplacedFile& file, const char* name)
{
    file.stream = nullptr;
    file.name = name;
    file.temporary_path.clear();
    file.removable = false;
    file.left_behind.clear();
}

// Removes a file that the run made; false when it is still there.
bool removed(const char* path)
{
    return remove_file(path) || path_info(path).kind == PATH_ABSENT;
}

bool create_registered_file_beside(ReplacedFile& file)
{
    // Signals wait until the file is registered: none can leave it behind.
    hold_ending_signals();
    file.stream = create_file_beside(file.name, file.temporary_path);
    if (file.stream != nullptr && !remove_on_signal(file.temporary_path.c_str())) {
        // A file that a signal could not remove is not made.
        fclose(file.stream);
        file.stream = nullptr;
        if (!removed(file.temporary_path.c_str()))
            file.left_behind = file.temporary_path;
        file.temporary_path.clear();
    }
    release_ending_signals();
    return file.stream != nullptr;
}

}  // namespace

bool open_file_beside(ReplacedFile& file, const char* name)
{
    start_replaced_file(file, name);
    return !is_reserved_device_path(name) && may_be_replaced(name) && create_registered_file_beside(file);
}

bool open_replaced_file(ReplacedFile& file, const char* name, WritePlace place)
{
    start_replaced_file(file, name);
    // Written there, the file would vanish into the device.
    if (is_reserved_device_path(name))
        return false;
    if (place == REPLACE_ATOMICALLY) {
        if (!may_be_replaced(name))
            return false;
        if (create_registered_file_beside(file))
            return true;
        // A link is replaced, never written through.
        if (path_info(name).kind == PATH_LINK)
            return false;
    }
    file.stream = open_file(name, "wb");
    if (file.stream == nullptr)
        return false;
    // Never a device such as /dev/full, a pipe, or the target behind a link.
    file.removable = path_info(name).kind == PATH_REGULAR;
    return true;
}

bool discard_replaced_file(ReplacedFile& file)
{
    // The caller reports the failure that led here with its errno.
    const int failure = errno;
    if (file.stream != nullptr)
        fclose(file.stream);
    file.stream = nullptr;
    if (!file.temporary_path.empty()) {
        if (!removed(file.temporary_path.c_str()))
            file.left_behind = file.temporary_path;
        forget_on_signal();
        file.temporary_path.clear();
    } else if (file.removable && !removed(file.name)) {
        file.left_behind = file.name;
    }
    errno = failure;
    return file.left_behind.empty();
}

bool finish_replaced_file(ReplacedFile& file)
{
    FILE* closing = file.stream;
    file.stream = nullptr;
    if (!close_stream(closing)) {
        discard_replaced_file(file);
        return false;
    }
    if (file.temporary_path.empty())
        return true;
    if (!replace_file(file.temporary_path.c_str(), file.name)) {
        discard_replaced_file(file);
        return false;
    }
    // After the rename: a signal now finds nothing at the old path to remove.
    forget_on_signal();
    file.temporary_path.clear();
    return true;
}
