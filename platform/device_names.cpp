#include "device_names.h"

#include <cstring>

#include "lower_case.h"

namespace {

// The superscript digits are UTF-8, as names are inside the tools.
const char* const device_names[] = {
    "con",  "prn",  "aux",  "nul",  "conin$", "conout$", "com0", "com1", "com2", "com3",
    "com4", "com5", "com6", "com7", "com8",   "com9",    "lpt0", "lpt1", "lpt2", "lpt3",
    "lpt4", "lpt5", "lpt6", "lpt7", "lpt8",   "lpt9",    "com\xC2\xB9", "com\xC2\xB2", "com\xC2\xB3",
    "lpt\xC2\xB9", "lpt\xC2\xB2", "lpt\xC2\xB3",
};

}  // namespace

bool is_device_file_name(const char* name, size_t length)
{
    // Windows looks at the part before the first dot (or a stream's colon)
    // and passes over the spaces at its end.
    size_t stem = 0;
    while (stem < length && name[stem] != '.' && name[stem] != ':')
        ++stem;
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    for (const char* device : device_names) {
        if (strlen(device) != stem)
            continue;
        size_t i = 0;
        while (i < stem && lower_case_of(name[i]) == device[i])
            ++i;
        if (i == stem)
            return true;
    }
    return false;
}
