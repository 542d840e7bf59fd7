#include "library_notes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "library_modes.h"
#include "library_reader.h"
#include "list_words.h"
#include "lower_case.h"
#include "report_output.h"

namespace {

// The directories of a sound library are in name order, so that the
// entries of one name stand together: each note is found in one pass, with
// no table of names beside the directories.
size_t end_of_module_name(const Library& library, size_t first, const std::string& name)
{
    size_t end = first + 1;
    while (end < library.modules.size() && library_module_name(library, end) == name)
        ++end;
    return end;
}

// Names that differ only in the case of their letters are one file where
// --extract writes them all: its refusal is no surprise after this note.
// Name order keeps them apart (BLINK, BLINKY, Blink), so the modules are
// taken here in the order of their folded names. Each group of one folded
// name that holds more than one name, by its first module: the first of
// its own name too, since equal names stand together.
std::vector<std::vector<uint32_t>> names_equal_but_for_case(const Library& library)
{
    std::vector<std::string> folded(library.modules.size());
    for (size_t k = 0; k < folded.size(); ++k) {
        folded[k] = library_module_name(library, k);
        for (char& c : folded[k])
            c = lower_case_of(c);
    }
    std::vector<uint32_t> by_folded(folded.size());
    for (size_t k = 0; k < by_folded.size(); ++k)
        by_folded[k] = static_cast<uint32_t>(k);
    std::stable_sort(by_folded.begin(), by_folded.end(),
                     [&](uint32_t a, uint32_t b) { return folded[a] < folded[b]; });
    std::vector<std::vector<uint32_t>> groups;
    for (size_t first = 0, end; first < by_folded.size(); first = end) {
        for (end = first + 1; end < by_folded.size() && folded[by_folded[end]] == folded[by_folded[first]]; ++end) {
        }
        const std::string first_name = library_module_name(library, by_folded[first]);
        bool differ = false;
        for (size_t i = first + 1; i < end; ++i)
            differ = differ || library_module_name(library, by_folded[i]) != first_name;
        if (differ)
            groups.emplace_back(by_folded.begin() + static_cast<long>(first),
                                by_folded.begin() + static_cast<long>(end));
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

std::string module_list_entry(const Library& library, size_t index, size_t count, uint32_t module)
{
    return list_separator(index, count) + ("#" + std::to_string(module)) + " " +
           shown_name(library_module_name(library, module));
}

void note_case_group(const Library& library, const std::vector<uint32_t>& group, std::vector<std::string>& notes)
{
    std::string note = "modules ";
    for (size_t i = 0; i < group.size(); ++i)
        note += module_list_entry(library, i, group.size(), group[i]);
    notes.push_back(note + " are one file name: extract one by one");
}

// The notes on module names, in module directory order: for each name, at
// its first module, the modules that share it, a name that is no file
// name, and the names that are one file name with it but for case.
void note_module_names(const Library& library, std::vector<std::string>& notes)
{
    const std::vector<std::vector<uint32_t>> case_groups = names_equal_but_for_case(library);
    size_t next_group = 0;
    for (size_t first = 0, end; first < library.modules.size(); first = end) {
        const std::string name = library_module_name(library, first);
        end = end_of_module_name(library, first, name);
        const std::string shown = shown_name(name);
        const std::string number = "#" + std::to_string(first);
        if (end - first > 1) {
            std::string note = "modules ";
            for (size_t k = first; k < end; ++k)
                note += list_separator(k - first, end - first) + ("#" + std::to_string(k));
            notes.push_back(note + " share the name " + shown + "; only " + number + " can be named");
        }
        if (!is_safe_module_file_name(name.data(), name.size()))
            notes.push_back("module " + number + " \"" + shown + "\" is no file name: use --print, not --extract");
        for (; next_group < case_groups.size() && case_groups[next_group][0] < end; ++next_group)
            note_case_group(library, case_groups[next_group], notes);
    }
}

void note_shared_symbols(const Library& library, std::vector<std::string>& notes)
{
    std::vector<uint16_t> exporters;  // at most the symbol directory's entries
    for (size_t first = 0, end; first < library.symbols.size(); first = end) {
        const std::string name = library_symbol_name(library, first);
        exporters.clear();
        for (end = first; end < library.symbols.size() && library_symbol_name(library, end) == name; ++end)
            exporters.push_back(library.symbols[end].module_number);
        // A module that exports a name twice counts once.
        std::sort(exporters.begin(), exporters.end());
        exporters.erase(std::unique(exporters.begin(), exporters.end()), exporters.end());
        if (exporters.size() < 2)
            continue;
        std::string note = "symbol " + shown_name(name) + " is exported by modules ";
        for (size_t i = 0; i < exporters.size(); ++i)
            note += module_list_entry(library, i, exporters.size(), exporters[i]);
        notes.push_back(note);
    }
}

}  // namespace

std::vector<std::string> library_notes(const Library& library)
{
    std::vector<std::string> notes;
    if (!library.directories_read || library.structure_problem_count != 0)
        return notes;
    note_module_names(library, notes);
    note_shared_symbols(library, notes);
    return notes;
}

void print_library_notes(const Library& library, FILE* out)
{
    for (const std::string& note : library_notes(library))
        fprintf(out, "note: %s\n", note.c_str());
}
