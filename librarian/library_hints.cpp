/*
 * Words the hint for a file that was given as a library and is something else, and the "can't ..."
 * lines that carry the system's reason. The hint is built as a string, empty when there is nothing
 * to tell, so that a JSON mode can store it and a text mode can print it as a line. Both kinds of
 * hint depend on a library that has already been read and has problems.
 */
#include "library_hints.h"

#include <cstring>

#include "library_output.h"
#include "library_reader.h"
#include "platform.h"

namespace {

// The first bytes of the file are text: printable, tabs and line ends.
bool starts_as_text(const char* name)
{
    FILE* file = open_file(name, "rb");
    if (file == nullptr)
        return false;
    unsigned char bytes[512];
    const size_t count = fread(bytes, 1, sizeof bytes, file);
    fclose(file);  // read only: nothing is lost if the close fails
    for (size_t i = 0; i < count; ++i) {
        const unsigned char c = bytes[i];
        if (!((c >= 0x20 && c <= 0x7e) || c == '\t' || c == '\r' || c == '\n'))
            return false;
    }
    // No byte of an empty file fails the test above, so the count keeps it from passing as text.
    return count > 0;
}

}  // namespace

std::string not_a_library_hint(const Library& library, const char* library_name)
{
    // The tests below go by file name, which "-" (standard input) does not give them.
    if (library.problem_count == 0 || strcmp(library_name, "-") == 0 ||
        what_library_name_holds(library_name) != NAME_HOLDS_OTHER_FILE)
        return "";
    const std::string name = library_name;
    if (holds_object_file(library_name))
        return name + " is an object file, not a library: sivrak " + name + " shows its records, orvex --scan " +
               name + " what a build takes from it";
    if (starts_as_text(library_name))
        return name + " is a text file, not a library";
    return "";
}

void print_not_a_library_hint(const Library& library, const char* library_name, FILE* err)
{
    const std::string hint = not_a_library_hint(library, library_name);
    if (!hint.empty())
        fprintf(err, "%s\n", hint.c_str());
}

void print_cannot(const char* action, const char* name, int error)
{
    // With 0 there is no errno value to explain, and strerror would word it as if nothing had
    // failed.
    if (error == 0)
        fprintf(stderr, "can't %s %s.\n", action, name);
    else
        fprintf(stderr, "can't %s %s: %s\n", action, name, strerror(error));
}

void print_cannot_open(const char* name, int error) { print_cannot("open", name, error); }
