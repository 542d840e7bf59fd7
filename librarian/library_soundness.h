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

// Which module bodies the mode reads: all of them now, or, for a mode that
// takes a few modules, each when it is asked for (chosen_module_sound).
enum BodiesChecked {
    ALL_BODIES,
    BODIES_WHEN_CHOSEN,
};

// Reads the library and checks its bodies as `bodies` says. False after a
// message when it cannot be read, or when its header, directories or pages
// cannot be trusted: a name or a page number there may be any other's.
// Every refusal comes from the whole check, with --check's lines, whatever
// `bodies` says.
bool read_trusted_library(FILE* stream, const char* library_name, Library& library,
                          PastLimits past_limits = PAST_LIMITS_AS_DAMAGE, BodiesChecked bodies = ALL_BODIES);

// False after a message when the body check found a problem in the module.
bool module_sound(const Library& library, size_t module, const std::string& name);

// The same for a library read with BODIES_WHEN_CHOSEN: the module's body is
// checked first, and a damaged one is refused with the lines of the whole
// check, as if every body had been read.
bool chosen_module_sound(FILE* stream, Library& library, size_t module, const std::string& name);
