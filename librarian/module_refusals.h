// The refusals of every mode that copies a module's object file out of a
// library (--extract into files, --print to standard output): each is
// given on standard error, in the same words for every such mode, before
// the first byte is written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct Library;

// The end of every refusal's message.
constexpr char nothing_written[] = "; nothing was written.\n";

// Reads the header and directories and walks every module body. False,
// with the reason, for a library that cannot be read, or whose header,
// directories or pages are damaged (a name or a page number there may be
// any other's, so nothing comes out of it).
bool read_library_to_copy_from(FILE* stream, const char* library_name, Library& library);

// False, with the module's problems as --check gives them, when the body
// of the module (named `name`) is damaged.
bool module_sound(const Library& library, size_t module, const std::string& name);
