// How the messages join names into a list: "X, Y and Z". Here, below the
// library modes, so that the build's words use it too.
#pragma once

#include <cstddef>

// What goes before item `index` of a list of `count`: nothing before the
// first, " and " before the last, ", " between.
inline const char* list_separator(size_t index, size_t count)
{
    if (index == 0)
        return "";
    return index + 1 == count ? " and " : ", ";
}
