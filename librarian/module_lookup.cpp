/*
 * Turns a MODULE argument into indexes in the library's module directory, by an exact scan of the
 * names or by parsing a decimal number. An empty result is how a miss is told: the caller then
 * passes the same argument and by_number to print_none_chosen, which picks the message.
 * mark_named_modules joins both steps for a list of arguments and stops at the first miss.
 */
#include "module_lookup.h"

#include <string>

#include "library_reader.h"
#include "list_words.h"
#include "lower_case.h"
#include "report_output.h"

namespace {

void print_no_such_number(const Library& library, const char* number, const char* library_name, const char* tail,
                          FILE* err)
{
    // With no modules there is no last number to show: size() - 1 would wrap round.
    if (library.modules.empty())
        fprintf(err, "no module number %s in %s (it holds no modules)%s", number, library_name, tail);
    else
        fprintf(err, "no module number %s in %s (its modules are #0 to #%d)%s", number, library_name,
                static_cast<int>(library.modules.size() - 1), tail);
}

}  // namespace

std::vector<size_t> modules_named(const Library& library, const char* name)
{
    std::vector<size_t> found;
    for (size_t k = 0; k < library.modules.size(); ++k)
        if (library_module_name(library, k) == name)
            found.push_back(k);
    return found;
}

std::vector<size_t> modules_chosen(const Library& library, const char* argument, bool by_number)
{
    if (!by_number)
        return modules_named(library, argument);
    size_t number = 0;
    size_t digits = 0;
    // Nine digits at most keep the value below 1000000000, so it cannot overflow; a tenth stays
    // unread and fails the end test below. "007" gives 7, while "12x" stops at the x and is
    // refused.
    for (; argument[digits] >= '0' && argument[digits] <= '9' && digits < 9; ++digits)
        number = number * 10 + static_cast<size_t>(argument[digits] - '0');
    if (digits == 0 || argument[digits] != '\0' || number >= library.modules.size())
        return {};
    return {number};
}

void print_no_such_module(const Library& library, const char* name, const char* library_name, const char* tail,
                          FILE* err)
{
    std::vector<std::string> near;
    for (size_t k = 0; k < library.modules.size(); ++k) {
        const std::string candidate = library_module_name(library, k);
        // A name that several modules share is listed once for each.
        if (same_but_for_case(candidate, name))
            near.push_back(shown_name(candidate));
    }
    std::string hint;
    for (size_t i = 0; i < near.size(); ++i)
        hint += list_separator(i, near.size()) + near[i];
    if (near.empty())
        fprintf(err, "no module %s in %s%s", name, library_name, tail);
    else
        fprintf(err, "no module %s in %s; there %s %s%s", name, library_name, near.size() == 1 ? "is" : "are",
                hint.c_str(), tail);
}

void print_none_chosen(const Library& library, const char* argument, bool by_number, const char* library_name,
                       const char* tail, FILE* err)
{
    if (by_number)
        print_no_such_number(library, argument, library_name, tail, err);
    else
        print_no_such_module(library, argument, library_name, tail, err);
}

bool mark_named_modules(const Library& library, const char* library_name, int name_count, char** names,
                        const char* tail, std::vector<bool>& named, bool by_number)
{
    // Earlier marks are dropped. A module picked twice is marked once, and the order of the
    // arguments is not kept. After a false return, marks from the names before the miss remain.
    named.assign(library.modules.size(), false);
    for (int n = 0; n < name_count; ++n) {
        const std::vector<size_t> found = modules_chosen(library, names[n], by_number);
        if (found.empty()) {
            print_none_chosen(library, names[n], by_number, library_name, tail, stderr);
            return false;
        }
        for (size_t k : found)
            named[k] = true;
    }
    return true;
}
