#include "library_output.h"

#include "builder_tables.h"
#include "object_scan.h"
#include "platform.h"
#include "record_layout.h"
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

int first_byte_of_file(const char* name)
{
    if (!leads_to_regular_file(name))
        return not_a_regular_file;
    FILE* file = open_file(name, "rb");
    if (file == nullptr)
        return unreadable_file;
    const int first_byte = getc(file);
    const bool read = !ferror(file);
    fclose(file);  // read only: nothing is lost if the close fails
    return read ? first_byte : unreadable_file;
}

bool may_hold_a_library(const char* name)
{
    const int first_byte = first_byte_of_file(name);
    return first_byte == not_a_regular_file || first_byte == EOF || first_byte == library_header_record_type;
}

bool open_library_file(LibraryFile& library, const char* name, LibraryTarget target)
{
    if (!open_replaced_file(library, name, target))
        return false;
    give_library_file_buffer(library.stream);
    return true;
}

bool open_library_file_beside(LibraryFile& library, const char* name)
{
    if (!open_file_beside(library, name))
        return false;
    give_library_file_buffer(library.stream);
    return true;
}
