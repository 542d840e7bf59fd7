#include "library_one_pass.h"

#include "builder_tables.h"
#include "checked_io.h"
#include "content_hash.h"
#include "library_layout.h"
#include "library_writer.h"
#include "platform.h"

void (*before_bodies_are_copied)() = nullptr;

namespace {

// The bodies pass through in pieces this large, a read call each.
constexpr size_t body_copy_piece_size = 64 * 1024;
uint8_t body_copy_piece[body_copy_piece_size];

// Copies `stream` onto the library file, `limit` bytes at the most, and
// hashes what it read; returns the bytes read, one past `limit` for a file
// that has grown (`look_past` set: the stream holds nothing else after
// it), -1 after a failed write, -2 after a failed read.
int64_t copy_body(FILE* stream, FILE* library_file, int64_t limit, bool look_past, ContentHash& hash)
{
    int64_t copied = 0;
    const int64_t most = look_past ? limit + 1 : limit;
    for (;;) {
        const int64_t wanted64 = most - copied;
        const size_t wanted = wanted64 < int64_t(body_copy_piece_size) ? size_t(wanted64) : body_copy_piece_size;
        const size_t n = fread(body_copy_piece, 1, wanted, stream);
        if (ferror(stream))
            return -2;
        copied += static_cast<int64_t>(n);
        if (copied > limit)
            return copied;
        add_to_content_hash(hash, body_copy_piece, n);
        if (!write_bytes(library_file, body_copy_piece, n))
            return -1;
        if (n < wanted || copied == most)
            return copied;
    }
}

// The stream that the module's body is read from, at its first byte; null
// when the object file does not open again. `opened` tells whether it is
// the caller's to close.
FILE* open_body_source(const ModuleEntry& module, bool& opened)
{
    opened = module.source == nullptr;
    if (!opened)
        return seek_to(module.source, static_cast<long>(module.source_offset), SEEK_SET) ? module.source : nullptr;
    // A plain open, as the scan's: a folder put at the name since the scan
    // fails its first read, which is the change that it is.
    return open_file(module.path, "rb");
}

OnePassResult copy_planned_body(FILE* library_file, int32_t m)
{
    const ModuleEntry& module = module_table[m];
    bool opened = false;
    FILE* source = open_body_source(module, opened);
    if (source == nullptr)
        return opened ? ONE_PASS_OBJECT_CANNOT_OPEN : ONE_PASS_OBJECT_CHANGED;
    ContentHash hash;
    start_content_hash(hash);
    const int64_t copied = copy_body(source, library_file, module.content_length, opened, hash);
    if (opened)
        fclose(source);  // read only: nothing is lost if the close fails
    if (copied == -1)
        return ONE_PASS_WRITE_FAILED;
    if (copied != module.content_length || content_hash_value(hash) != module.content_hash)
        return ONE_PASS_OBJECT_CHANGED;
    const int64_t fill = planned_body_pages(m) * page_size - copied;
    return write_zero_bytes(library_file, static_cast<size_t>(fill)) ? ONE_PASS_OK : ONE_PASS_WRITE_FAILED;
}

}  // namespace

int64_t planned_body_pages(int32_t module)
{
    return page_count_of(module_table[module].content_length);
}

int64_t planned_library_size(const LibraryPlan& plan)
{
    return int64_t(page_size) + plan.module_directory_size + plan.symbol_directory_size +
           plan.body_pages * page_size;
}

PlanResult plan_library(LibraryPlan& plan)
{
    plan = LibraryPlan{0, 0, 0};
    for (int32_t k = 0; k < module_count; ++k) {
        // Past the limit already: no later first page need be known.
        if (plan.body_pages > max_library_pages)
            return PLAN_TOO_LARGE;
        const int32_t m = module_order[k];
        module_table[m].first_body_page = static_cast<int32_t>(plan.body_pages);
        plan.body_pages += planned_body_pages(m);
    }
    if (plan.body_pages > max_library_pages)
        return PLAN_TOO_LARGE;
    plan.symbol_directory_size = write_symbol_directory(nullptr);
    plan.module_directory_size = write_module_directory(plan.symbol_directory_size, 0, nullptr);
    if (plan.symbol_directory_size <= 0 || plan.module_directory_size <= 0)
        return PLAN_ENTRY_FITS_NO_RECORD;
    return fits_page_limit(plan.module_directory_size, plan.symbol_directory_size,
                           static_cast<int32_t>(plan.body_pages))
               ? PLAN_OK
               : PLAN_TOO_LARGE;
}

OnePassOutcome write_library_in_one_pass(FILE* library_file, const LibraryPlan& plan)
{
    if (write_library_header(plan.module_directory_size, library_file) != LIBRARY_OK ||
        write_module_directory(plan.symbol_directory_size, plan.module_directory_size, library_file) !=
            plan.module_directory_size ||
        write_symbol_directory(library_file) != plan.symbol_directory_size)
        return {ONE_PASS_WRITE_FAILED, 0};
    if (before_bodies_are_copied != nullptr)
        before_bodies_are_copied();
    for (int32_t k = 0; k < module_count; ++k) {
        const OnePassResult result = copy_planned_body(library_file, module_order[k]);
        if (result != ONE_PASS_OK)
            return {result, module_order[k]};
    }
    return {ONE_PASS_OK, 0};
}
