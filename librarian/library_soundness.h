// What every mode that takes modules out of a library asks of it first: a
// structure that can be trusted, and sound bodies for the modules it takes.
// A refusal prints --check's lines for the problems concerned, then a line
// that ends in "; nothing was written.".
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct Library;

extern const char nothing_written[];  // "; nothing was written.\n"

// How a library of more modules or symbols than any library may hold is
// refused, before its bodies are read: as damage outside the module
// bodies, or, by the modes that build the library anew, for more modules
// than that, with the build's own "too many object files".
enum PastLimits {
    PAST_LIMITS_AS_DAMAGE,
    PAST_LIMITS_AS_BUILD,
};

// Reads the library and checks its bodies. False after a message when it
// cannot be read, or when its header, directories or pages cannot be
// trusted: a name or a page number there may be any other's.
bool read_trusted_library(FILE* stream, const char* library_name, Library& library,
                          PastLimits past_limits = PAST_LIMITS_AS_DAMAGE);

// False after a message when the body check found a problem in the module.
bool module_sound(const Library& library, size_t module, const std::string& name);
