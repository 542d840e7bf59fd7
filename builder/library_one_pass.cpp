#include "library_one_pass.h"

#include "builder_tables.h"
#include "checked_io.h"
#include "library_layout.h"
#include "library_writer.h"
#include "platform.h"
#include "stream_buffers.h"

namespace {

// The bodies pass through in pieces this large; with the object file's
// buffer as large, each read goes from the file straight into it.
constexpr size_t body_copy_piece_size = object_file_buffer_size;
uint8_t body_copy_piece[body_copy_piece_size];

// Copies the object file onto the library file, `limit` bytes at the
// most; returns the bytes read, which pass `limit` for a file that has
// grown, or -1 after a failed write.
int64_t copy_body(FILE* object_file, FILE* library_file, int64_t limit)
{
    int64_t copied = 0;
    size_t n;
    do {
        n = fread(body_copy_piece, 1, body_copy_piece_size, object_file);
        copied += static_cast<int64_t>(n);
        // A file that has grown past its pages is not copied on.
        if (copied > limit)
            break;
        if (!write_bytes(library_file, body_copy_piece, n))
            return -1;
    } while (n == body_copy_piece_size);
    return copied;
}

// The module's object file onto its planned pages, then zero bytes to the
// end of its last page.
OnePassResult copy_planned_body(FILE* library_file, int32_t m)
{
    const ModuleEntry& module = module_table[m];
    // A plain open, as for the staged copy: a folder put at the name since
    // the scan fails its first read.
    FILE* object_file = open_file(module.path, "rb");
    if (object_file == nullptr)
        return ONE_PASS_OBJECT_DIFFERS;
    give_object_file_buffer(object_file);
    const int64_t planned_pages = planned_body_pages(m);
    const int64_t planned_bytes = planned_pages * page_size;
    const int64_t copied = copy_body(object_file, library_file, planned_bytes);
    const bool read_failed = ferror(object_file) != 0;
    fclose(object_file);  // read only: nothing is lost if the close fails
    if (copied < 0)
        return ONE_PASS_WRITE_FAILED;
    // The staged copy would take any length that matches the scan; here
    // it must also keep the planned pages, on which every later first page
    // rests.
    if (read_failed || !matches_scan(copied, module.byte_size) || page_count_of(copied) != planned_pages)
        return ONE_PASS_OBJECT_DIFFERS;
    return write_zero_bytes(library_file, static_cast<size_t>(planned_bytes - copied)) ? ONE_PASS_OK
                                                                                     : ONE_PASS_WRITE_FAILED;
}

}  // namespace

int64_t planned_body_pages(int32_t module)
{
    const ModuleEntry& entry = module_table[module];
    return page_count_of(entry.byte_size) + (entry.stray_byte_page ? 1 : 0);
}

bool plan_library(LibraryPlan& plan)
{
    plan = LibraryPlan{0, 0, 0};
    for (int32_t k = 0; k < module_count; ++k) {
        // Past the limit already: no later first page need be known.
        if (plan.body_pages > max_library_pages)
            return false;
        const int32_t m = module_order[k];
        module_table[m].first_body_page = static_cast<int32_t>(plan.body_pages);
        plan.body_pages += planned_body_pages(m);
    }
    if (plan.body_pages > max_library_pages)
        return false;
    plan.symbol_directory_size = write_symbol_directory(nullptr);
    plan.module_directory_size = write_module_directory(plan.symbol_directory_size, 0, nullptr);
    return plan.symbol_directory_size > 0 && plan.module_directory_size > 0 &&
           fits_page_limit(plan.module_directory_size, plan.symbol_directory_size,
                           static_cast<int32_t>(plan.body_pages));
}

OnePassResult write_library_in_one_pass(FILE* library_file, const LibraryPlan& plan)
{
    if (write_library_header(plan.module_directory_size, library_file) != LIBRARY_OK ||
        write_module_directory(plan.symbol_directory_size, plan.module_directory_size, library_file) !=
            plan.module_directory_size ||
        write_symbol_directory(library_file) != plan.symbol_directory_size)
        return ONE_PASS_WRITE_FAILED;
    for (int32_t k = 0; k < module_count; ++k) {
        const OnePassResult result = copy_planned_body(library_file, module_order[k]);
        if (result != ONE_PASS_OK)
            return result;
    }
    return ONE_PASS_OK;
}
