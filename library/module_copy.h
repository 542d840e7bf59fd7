// The bytes of one module's object file, as the builder was given them, out
// of a library: what --extract writes to a file and what a mode that
// rebuilds a library from its modules takes again. Prints nothing.
#pragma once

#include <cstddef>
#include <cstdio>

struct Library;

// Writes the module's whole records and its stray byte, if any, to `out`.
// For a module whose body check found nothing (module_body_damaged false)
// in a library whose structure is sound: it copies up to the end that the
// check found (LibraryModule::object_end). False when the library cannot be
// read or `out` refuses a write.
bool copy_module_object(FILE* library_stream, const Library& library, size_t module, FILE* out);
