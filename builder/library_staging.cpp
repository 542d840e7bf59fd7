/*
 * Builds the module bodies, the symbol directory and the module directory in temporary files, then
 * appends them behind a header page to the library file. The module directory comes last because
 * its page numbers rest on the body pages and on the symbol directory's size. StagedParts carries
 * the open files and that directory's size from stage_library_parts to write_library_parts, so the
 * second needs a STAGING_OK from the first. The files stay open until close_staged_parts, which a
 * refused staging calls itself.
 */
#include "library_staging.h"

#include "checked_io.h"
#include "library_writer.h"
#include "platform.h"
#include "stream_buffers.h"

namespace {

// Takes the pointer by reference and leaves it null, so closing the same parts twice, or parts
// only partly made, does no harm.
void close_if_open(FILE*& file)
{
    if (file != nullptr)
        fclose(file);
    file = nullptr;
}

// Closes the files but leaves refused_module as it was, so the caller can still name the module
// after a refusal.
StagingResult given_up(StagedParts& parts, StagingResult result)
{
    close_staged_parts(parts);
    return result;
}

StagingResult staging_result_of(BodiesResult result)
{
    switch (result) {
    case BODIES_OK: return STAGING_OK;
    case BODIES_CANNOT_OPEN: return STAGING_OBJECT_CANNOT_OPEN;
    case BODIES_CHANGED: return STAGING_OBJECT_CHANGED;
    case BODIES_TOO_LARGE: return STAGING_TOO_LARGE;
    case BODIES_WRITE_FAILED: return STAGING_TEMPORARY_WRITE_FAILED;
    }
    return STAGING_TEMPORARY_WRITE_FAILED;
}

// When the file is made but its room is not given, the file stays open in `file`; the owner of the
// claim closes it.
bool made_with_room(FILE*& file, int64_t size)
{
    file = open_temporary_file();
    return file != nullptr && reserve_file_space(file, size);
}

}  // namespace

StagingResult stage_library_parts(StagedParts& parts)
{
    // Null pointers first: a refusal at any later step then closes just the files made by then.
    // Files that `parts` still held would lose their last pointer here, so it must come in without
    // any.
    parts = StagedParts{nullptr, nullptr, nullptr, 0, 0};

    // The bodies first: their copy fixes every module's first page, which
    // the module directory carries.
    parts.body_file = open_temporary_file();
    if (parts.body_file == nullptr)
        return given_up(parts, STAGING_CANNOT_CREATE_TEMPORARY);
    give_body_file_buffer(parts.body_file);
    const BodiesOutcome bodies = write_module_bodies(parts.body_file);
    if (bodies.result != BODIES_OK) {
        parts.refused_module = bodies.module;
        return given_up(parts, staging_result_of(bodies.result));
    }
    // A buffered write can fail as late as the flush, so a part counts as written only after it.
    if (!flush_stream(parts.body_file))
        return given_up(parts, STAGING_TEMPORARY_WRITE_FAILED);

    parts.symbol_directory_file = open_temporary_file();
    if (parts.symbol_directory_file == nullptr)
        return given_up(parts, STAGING_CANNOT_CREATE_TEMPORARY);
    // 0 (a name that no record could hold) cannot come from scanned files.
    const int32_t symbol_directory_size = write_symbol_directory(parts.symbol_directory_file);
    if (symbol_directory_size <= 0 || !flush_stream(parts.symbol_directory_file))
        return given_up(parts, STAGING_TEMPORARY_WRITE_FAILED);

    parts.module_directory_file = open_temporary_file();
    if (parts.module_directory_file == nullptr)
        return given_up(parts, STAGING_CANNOT_CREATE_TEMPORARY);
    // The page numbers in the directory depend on the directory's own size, so a first pass with
    // size 0 measures it and a second one writes.
    const int32_t module_directory_size =
        write_module_directory(symbol_directory_size, 0, parts.module_directory_file);
    // The second pass must give the measured size again, or the page numbers it wrote would be
    // wrong; the comparison also catches its DIRECTORY_WRITE_FAILED.
    if (module_directory_size <= 0 ||
        write_module_directory(symbol_directory_size, module_directory_size, parts.module_directory_file) !=
            module_directory_size ||
        !flush_stream(parts.module_directory_file))
        return given_up(parts, STAGING_TEMPORARY_WRITE_FAILED);
    parts.module_directory_size = module_directory_size;

    if (!fits_page_limit(module_directory_size, symbol_directory_size, bodies.pages))
        return given_up(parts, STAGING_TOO_LARGE);
    return STAGING_OK;
}

LibraryResult write_library_parts(FILE* library_file, const StagedParts& parts)
{
    LibraryResult result = write_library_header(parts.module_directory_size, library_file);
    // From here on string_pool is the copy buffer: no name is read from it.
    if (result == LIBRARY_OK)
        result = append_file(library_file, parts.module_directory_file);
    // The page numbers in the header and the module directory count on this order of areas. After
    // a failure the remaining parts are skipped and the first result is returned.
    if (result == LIBRARY_OK)
        result = append_file(library_file, parts.symbol_directory_file);
    if (result == LIBRARY_OK)
        result = append_file(library_file, parts.body_file);
    return result;
}

bool claim_staging_area(StagedParts& claim, int64_t body_bytes, int32_t symbol_directory_size,
                        int32_t module_directory_size)
{
    claim = StagedParts{nullptr, nullptr, nullptr, 0, 0};
    // Stops at the first file that fails; the pointers after it stay null, which
    // close_staged_parts accepts.
    return made_with_room(claim.body_file, body_bytes) &&
           made_with_room(claim.symbol_directory_file, symbol_directory_size) &&
           made_with_room(claim.module_directory_file, module_directory_size);
}

void close_staged_parts(StagedParts& parts)
{
    close_if_open(parts.module_directory_file);
    close_if_open(parts.symbol_directory_file);
    close_if_open(parts.body_file);
}
