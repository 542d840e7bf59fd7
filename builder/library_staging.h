// The staging of a library's three variable parts (the module bodies, the
// symbol directory and the module directory) in temporary files, before the
// library file itself is touched. Prints nothing; returns a result code.
#pragma once

#include <cstdint>
#include <cstdio>

#include "library_writer.h"

enum StagingResult : int32_t {
    STAGING_OK = 0,
    STAGING_CANNOT_CREATE_TEMPORARY = 1,  // a temporary file cannot be made
    STAGING_OBJECT_CANNOT_OPEN = 2,       // an object file does not open again for its body
    STAGING_OBJECT_CHANGED = 3,           // an object file is not what the scan read
    STAGING_TOO_LARGE = 4,                // past the pages that 16-bit page numbers address
    STAGING_TEMPORARY_WRITE_FAILED = 5,   // a temporary file refused a write
};

struct StagedParts {
    FILE* body_file;
    FILE* symbol_directory_file;
    FILE* module_directory_file;
    int32_t module_directory_size;  // bytes, whole pages: the header needs it
    int32_t refused_module;         // module_table index, for the object file refusals
};

// Needs the scans and the ordering done. On STAGING_OK every part is
// written and flushed, to be appended from its start; on any other result
// the files made so far are closed again.
StagingResult stage_library_parts(StagedParts& parts);

// The library's areas in their order, into `library_file`: the header page,
// then the module directory, the symbol directory and the bodies.
LibraryResult write_library_parts(FILE* library_file, const StagedParts& parts);

// The room that the staging of parts of these sizes takes in the
// temporary-file area, claimed as the staging would take it: three
// temporary files made in its order and each given the room of its part.
// True when all of it was given. The files stay open in `claim` either
// way, holding the room, until close_staged_parts. The build in one pass
// stages nothing, but it holds this claim while it writes the library, so
// that it meets a missing or full area, and a file system too full for
// both the parts and the library, where the staged build would; it leaves
// those to the staged build, which reports them as before.
bool claim_staging_area(StagedParts& claim, int64_t body_bytes, int32_t symbol_directory_size,
                        int32_t module_directory_size);

// Closes the three files, which removes them. Each has been read back whole
// by then: a failed close loses nothing, so it is not reported.
void close_staged_parts(StagedParts& parts);
