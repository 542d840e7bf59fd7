#include "library_output.h"

#include "builder_tables.h"
#include "checked_io.h"
#include "library_writer.h"
#include "object_scan.h"
#include "record_layout.h"
#include "stream_buffers.h"

namespace {

// What stands at the name, links followed once; `path` is what is then
// replaced or written.
LibraryTargetKind look_at(const char* name, std::string& path, bool& through_link)
{
    path = name;
    through_link = false;
    PathInfo at_path = path_info(name);
    if (at_path.kind == PATH_LINK) {
        // A link to an open descriptor (/dev/stdout) leads to no name that
        // a new file could take: the library goes through the name itself.
        if (!final_link_target(name, path)) {
            path = name;
            through_link = true;
            return TARGET_STREAM;
        }
        at_path = path_info(path.c_str());
    }
    switch (at_path.kind) {
    case PATH_ABSENT: return TARGET_REPLACED;
    case PATH_REGULAR: return at_path.link_count > 1 ? TARGET_REWRITTEN : TARGET_REPLACED;
    case PATH_DIRECTORY: return TARGET_FOLDER;
    case PATH_LINK:
    case PATH_OTHER: break;
    }
    return TARGET_STREAM;
}

std::string folder_of(const std::string& path)
{
    const size_t separator = path.find_last_of(folder_separators);
    if (separator == std::string::npos)
        return ".";
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

// The lock for what stands at `path` now, and whether it is still that:
// the file itself, or its folder while there is none.
bool lock_what_stands_at(LibraryTarget& target)
{
    const PathKind kind = path_info(target.path.c_str()).kind;
    if (kind == PATH_REGULAR) {
        target.lock = lock_exclusively(target.path.c_str());
        return target.lock == no_file_lock || lock_is_at(target.lock, target.path.c_str());
    }
    if (kind == PATH_ABSENT) {
        target.lock = lock_exclusively(folder_of(target.path).c_str());
        return target.lock == no_file_lock || path_info(target.path.c_str()).kind == PATH_ABSENT;
    }
    target.lock = no_file_lock;
    return true;
}

// The library goes into the run's temporary file first.
void stage_in(LibraryOutput& output, FILE* temporary)
{
    output.staged = temporary;
    output.stream = temporary;
}

// The staged library, from its start, onto the target's own bytes.
OutputResult copy_staged_library(LibraryOutput& output, int64_t size)
{
    const LibraryTarget& target = *output.target;
    if (!flush_stream(output.staged))
        return OUTPUT_TEMPORARY_WRITE_FAILED;
    if (target.kind == TARGET_STREAM) {
        const char* path = target.path.c_str();
        FILE* out = target.through_link ? open_file(path, "wb") : open_unfollowed(path, "wb");
        if (out == nullptr)
            return OUTPUT_CANNOT_CREATE;
        set_binary_mode(out);
        // No ending signal stops the copy halfway: a reader gets the whole
        // library or nothing of it.
        hold_ending_signals();
        const LibraryResult copied = append_file(out, output.staged);
        const bool closed = close_stream(out);
        release_ending_signals();
        if (copied == TEMPORARY_READ_FAILED)
            return OUTPUT_TEMPORARY_WRITE_FAILED;
        return copied == LIBRARY_OK && closed ? OUTPUT_OK : OUTPUT_WRITE_FAILED;
    }
    // The file's own bytes are rewritten, so that every link sees the new
    // library; its whole length is allocated before the first byte changes.
    FILE* out = open_unfollowed(target.path.c_str(), "r+b");
    if (out == nullptr)
        return OUTPUT_CANNOT_CREATE;
    const long long old_size = recorded_size(out);
    // The allocation may lengthen the file: no ending signal may leave it
    // lengthened.
    hold_ending_signals();
    if (!allocate_file_room(out, size)) {
        // Part of the length may have been allocated: back to the old length.
        truncate_file(out, old_size);
        fclose(out);
        release_ending_signals();
        return OUTPUT_WRITE_FAILED;
    }
    LibraryResult copied = seek_to(out, 0, SEEK_SET) ? append_file(out, output.staged) : LIBRARY_WRITE_FAILED;
    if (copied == LIBRARY_OK && !truncate_file(out, size))
        copied = LIBRARY_WRITE_FAILED;
    const bool closed = close_stream(out);
    release_ending_signals();
    if (copied == TEMPORARY_READ_FAILED)
        return OUTPUT_TEMPORARY_WRITE_FAILED;
    return copied == LIBRARY_OK && closed ? OUTPUT_OK : OUTPUT_WRITE_FAILED;
}

}  // namespace

void take_library_target(LibraryTarget& target, const char* name)
{
    target.name = name;
    target.lock = no_file_lock;
    // Each turn waits for a run that held the lock; one that finds the
    // name changed goes again, a bounded number of times.
    for (int turn = 0; turn < 1000; ++turn) {
        target.kind = look_at(name, target.path, target.through_link);
        if (lock_what_stands_at(target)) {
            std::string path_now;
            bool through_link_now = false;
            if (look_at(name, path_now, through_link_now) == target.kind && path_now == target.path)
                return;
        }
        unlock(target.lock);
        target.lock = no_file_lock;
    }
}

void release_library_target(LibraryTarget& target)
{
    unlock(target.lock);
    target.lock = no_file_lock;
}

bool holds_object_file(const char* name)
{
    if (!leads_to_regular_file(name))
        return false;
    // A scan of its own, as if the file were the run's first object file.
    set_builder_tables_aside();
    const bool accepted = scan_object(0, name) == SCAN_OK;
    take_builder_tables_back();
    return accepted;
}

LibraryNameHolds what_library_name_holds(const char* name)
{
    if (!leads_to_regular_file(name))
        return NAME_HOLDS_NO_FILE;
    FILE* file = open_file(name, "rb");
    if (file == nullptr)
        return NAME_HOLDS_UNREADABLE;
    const int first_byte = getc(file);
    const bool read = !ferror(file);
    fclose(file);  // read only: nothing is lost if the close fails
    if (!read)
        return NAME_HOLDS_UNREADABLE;
    if (first_byte == EOF)
        return NAME_HOLDS_NO_FILE;
    return first_byte == library_header_record_type ? NAME_HOLDS_LIBRARY : NAME_HOLDS_OTHER_FILE;
}

bool open_library_output(LibraryOutput& output, LibraryTarget& target, FILE* temporary)
{
    output = LibraryOutput{&target, ReplacedFile{}, nullptr, nullptr};
    const char* path = target.path.c_str();
    bool opened = false;
    // Written there, the file would vanish into the device (Windows' aux).
    if (target.kind == TARGET_FOLDER || is_reserved_device_path(path)) {
        opened = false;
    } else if (target.kind == TARGET_REPLACED && !name_fits_its_folder(path)) {
        // A name too long for its folder: nothing can be made there.
        opened = false;
    } else if (target.kind == TARGET_REPLACED) {
        opened = open_file_beside(output.beside, path);
        if (opened) {
            output.stream = output.beside.stream;
        } else if (path_info(path).kind == PATH_REGULAR && may_open_for_writing(path)) {
            // No new file can be made beside it (a folder the user may not
            // write) or given its owner: its own bytes are rewritten.
            target.kind = TARGET_REWRITTEN;
            stage_in(output, temporary);
            opened = true;
        }
    } else if (target.kind == TARGET_REWRITTEN) {
        opened = may_open_for_writing(path);
        if (opened)
            stage_in(output, temporary);
    } else {
        stage_in(output, temporary);
        opened = true;
    }
    if (output.staged != temporary && temporary != nullptr)
        fclose(temporary);  // never written: nothing is lost
    if (opened)
        give_library_file_buffer(output.stream);
    return opened;
}

void discard_library_output(LibraryOutput& output)
{
    if (output.staged != nullptr)
        fclose(output.staged);  // a temporary file: nothing is lost
    output.staged = nullptr;
    if (output.beside.stream != nullptr || !output.beside.temporary_path.empty())
        discard_replaced_file(output.beside);
    output.stream = nullptr;
}

OutputResult finish_library_output(LibraryOutput& output, int64_t size)
{
    if (output.staged == nullptr) {
        output.stream = nullptr;
        return finish_replaced_file(output.beside) ? OUTPUT_OK : OUTPUT_WRITE_FAILED;
    }
    const OutputResult result = copy_staged_library(output, size);
    discard_library_output(output);
    return result;
}
