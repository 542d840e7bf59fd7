// The shared library reader with orvex --check and --extract: libraries
// that orvex writes pass; one row per kind of damage, each found where it
// is; extract and rebuild gives the same bytes; hostile names and links
// never lead a write outside the current folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "library_fixtures.h"
#include "library_input.h"
#include "library_modes.h"
#include "library_reader.h"
#include "library_view.h"
#include "object_bytes.h"
#include "platform.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// What one pass over a byte string yields: the parsed library with its problem list, whether its
// header and directories could be read, and the statuses of the two user-facing modes. A status of
// 0 goes with an intact library, 1 with a damaged one.
struct Checked {
    Library library;
    bool readable;
    int check_status;
    int view_status;  // of sivrak --library
};

// Runs the same bytes through the reader directly and through both modes, so a test can compare
// the problem list with what a user would get as a status. The stream is not rewound here between
// the calls, so each of them has to find its own place in it.
Checked check_bytes(const Bytes& bytes)
{
    Checked checked;
    FILE* stream = stream_over(bytes);
    EXPECT_NE(stream, nullptr);
    checked.readable = read_library(stream, checked.library);
    // The bodies are located through the directories, so they are looked at only when those could
    // be read. Otherwise the list holds just what read_library found.
    if (checked.readable) check_library_bodies(stream, checked.library);
    // Both modes print into this temporary file, which is closed unread: only their statuses
    // matter here.
    FILE* sink = open_temporary_file();
    checked.check_status = check_library(stream, "test.lib", sink);
    checked.view_status = inspect_library(stream, "test.lib", sink);
    fclose(sink);
    fclose(stream);
    return checked;
}

// Gives one line for each problem and an empty string for none, so comparing with "" both tests
// for an intact library and shows the problems on failure. Offset 298 comes out as page 1, offset
// 42.
std::string problems_of(const Library& library)
{
    std::string text;
    for (const LibraryProblem& problem : library.problems)
        text += "page " + std::to_string(problem.offset / 256) + ", offset " + std::to_string(problem.offset % 256) +
                ": " + describe_library_problem(library, problem) + "\n";
    return text;
}

// Three modules of 1, 2 and 1 pages, with six symbols.
std::vector<Bytes> small_objects()
{
    // Other tests count on these sizes. BETA has a header record of 37 bytes and an export record
    // of 44, so its first filler record runs from 81 to 284, across the page boundary at 256. The
    // whole object is 387 bytes, hence two pages. Its exports are given out of name order, b_two
    // before b_three, while the symbol directory lists them sorted.
    Bytes alpha = object_module("ALPHA", {"a_one", "a_two"});
    Bytes beta = object_module("BETA", {"b_one", "b_two", "b_three"});
    beta = beta + record(0x06, Bytes(200, 0x11)) + record(0x06, Bytes(100, 0x22));
    Bytes gamma = object_module("GAMMA", {"g_one"});
    return {alpha, beta, gamma};
}

// Writes objects[i] under the file name names[i], builds a library from those files and returns
// its bytes. There must be at least as many names as objects. The library also stays in the folder
// as built.lib, and several tests call this just for that file.
Bytes library_of(const PrivateFolder& folder, const std::vector<Bytes>& objects, const std::vector<std::string>& names)
{
    std::vector<fs::path> paths;
    for (size_t i = 0; i < objects.size(); ++i) {
        paths.push_back(folder.path() / names[i]);
        write_file_bytes(paths.back().string(), objects[i]);
    }
    const fs::path library = folder.path() / "built.lib";
    // A fatal ASSERT needs a function that returns void, so a failed build is recorded here and
    // the caller goes on with whatever bytes the file gives.
    EXPECT_TRUE(build_library(library, paths));
    return file_bytes(library.string());
}

// The baseline for the damage tests: a reader that complained about good libraries would make
// their findings meaningless.
TEST(LibraryReader, LibrariesThatOrvexWritesAreIntact)
{
    PrivateFolder folder;
    std::vector<fs::path> samples;
    for (const char* name : {"blink.obj", "crc.obj", "timer.obj", "uart.obj"})
        samples.push_back(fs::path(SAMPLES_DIR) / name);
    ASSERT_TRUE(build_library(folder.path() / "samples.lib", samples));
    const Checked of_samples = check_bytes(file_bytes(folder.file("samples.lib")));
    EXPECT_TRUE(of_samples.readable);
    EXPECT_EQ(problems_of(of_samples.library), "");
    EXPECT_EQ(of_samples.check_status, 0);
    // Fatal, because the lines below index module 3. The page, name and symbol count are
    // properties of the four sample objects and change with them.
    ASSERT_EQ(of_samples.library.modules.size(), 4u);
    EXPECT_EQ(library_module_name(of_samples.library, 3), "UART");
    EXPECT_EQ(of_samples.library.modules[3].first_page, 8);
    EXPECT_EQ(of_samples.library.symbols.size(), 8u);

    const Checked of_small = check_bytes(library_of(folder, small_objects(), {"a.obj", "b.obj", "c.obj"}));
    EXPECT_EQ(problems_of(of_small.library), "");
    EXPECT_EQ(of_small.check_status, 0);
}

// Byte surgery on the good library of small_objects(): pages 0 header,
// 1 module directory, 2 symbol directory, 3 ALPHA, 4 and 5 BETA, 6 GAMMA.
constexpr size_t page = 256;
// Fixed page numbers work because each directory of the small library fits one page: the module
// record takes 68 bytes and the symbol record 53.
constexpr size_t module_directory = 1 * page;
constexpr size_t symbol_directory = 2 * page;
constexpr size_t alpha_body = 3 * page;
constexpr size_t beta_body = 4 * page;
// Module directory entries: 17 bytes and the name, from record offset 2.
constexpr size_t alpha_entry = module_directory + 2;                // "ALPHA"
// An entry's 17 fixed bytes are a 12 byte stamp, the first page at +12, the page count at +14 and
// the name length at +16. Two byte values have the high byte first, so the damage rows change the
// low bytes at +13 and +15. ALPHA's entry starts at 258, which puts this one at 258 + 22 = 280.
constexpr size_t beta_entry = alpha_entry + 17 + 5;                 // "BETA"
constexpr size_t gamma_entry = beta_entry + 17 + 4;                 // "GAMMA"
// This comes to 301 + 17 + 5 + 1 = 324, so the record's checksum is the byte at 323 and the zero
// fill starts at 324.
constexpr size_t module_directory_end = gamma_entry + 17 + 5 + 1;   // after the checksum
// Symbol directory entries, in name order: a_one a_two b_one b_three b_two g_one.
constexpr size_t first_symbol_entry = symbol_directory + 2;
// Each entry is a two byte module number, a name length byte and the name. Six times 3 plus 32
// name bytes is 50, so with the checksum the record ends at 514 + 51 = 565.
constexpr size_t symbol_directory_end = first_symbol_entry + 6 * 3 + 5 + 5 + 5 + 7 + 5 + 5 + 1;

// One way to spoil the good library. The edit works in place and may also change the length; the
// code and the offset must then turn up together in a single reported problem.
struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
    LibraryProblemCode code;
    long long offset;  // where the problem must be reported
};

// The row's name, so that the test names stay the same from build to build
// (without it GoogleTest shows the struct's bytes, pointers among them).
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.what; }

// The offsets in the rows hold for the library of small_objects() alone; changing a name, an
// export or a size there moves them.
const std::vector<Damage>& damages()
{
    // Rows that change a field make the record's checksum right again, so that the reader gets
    // past the checksum to the field itself. The count row, for example, sets the low byte at 28
    // from 3 to 4, and the problem is expected at 27, where the two byte count starts. Rows about
    // checksums or fill leave the checksum as it is.
    static const std::vector<Damage> table = {
        {"length_not_whole_pages", [](Bytes& b) { b.push_back(0); }, LIB_LENGTH_NOT_PAGES, 7 * page},
        {"more_than_65536_pages", [](Bytes& b) { b.resize(65537 * page, 0); }, LIB_TOO_MANY_PAGES,
         65536LL * page},
        {"header_cut_short", [](Bytes& b) { b.resize(20); }, LIB_HEADER_CUT_SHORT, 0},
        {"header_type", [](Bytes& b) { b[0] = 0xE1; fix_checksum(b, 0); }, LIB_HEADER_TYPE, 0},
        {"header_length", [](Bytes& b) { b[33] = 7; fix_checksum(b, 0); }, LIB_HEADER_LENGTH, 1},
        {"header_checksum", [](Bytes& b) { b[42] ^= 0x01; }, LIB_HEADER_CHECKSUM, 42},
        {"header_page_fill", [](Bytes& b) { b[100] = 0x55; }, LIB_HEADER_FILL, 100},
        {"directory_record_checksum", [](Bytes& b) { b[alpha_entry] ^= 0x01; }, LIB_DIRECTORY_CHECKSUM,
         module_directory_end - 1},
        {"directory_record_cut_short", [](Bytes& b) { b.resize(module_directory + 40); }, LIB_DIRECTORY_CUT_SHORT,
         module_directory},
        {"directory_without_last_type",
         [](Bytes& b) { b[module_directory] = 0x62; fix_checksum(b, module_directory); }, LIB_DIRECTORY_NO_LAST_RECORD,
         module_directory_end},
        {"directory_record_of_other_type",
         [](Bytes& b) { b[symbol_directory] = 0x14; fix_checksum(b, symbol_directory); }, LIB_DIRECTORY_TYPE,
         symbol_directory},
        {"directory_entry_past_record",
         [](Bytes& b) { b[gamma_entry + 16] = 9; fix_checksum(b, module_directory); }, LIB_DIRECTORY_ENTRY_CUT_SHORT,
         gamma_entry},
        {"directory_page_fill", [](Bytes& b) { b[symbol_directory_end + 3] = 0x01; }, LIB_DIRECTORY_FILL,
         symbol_directory_end + 3},
        {"module_count", [](Bytes& b) { b[28] = 4; fix_checksum(b, 0); }, LIB_MODULE_COUNT, 27},
        {"symbol_count", [](Bytes& b) { b[30] = 5; fix_checksum(b, 0); }, LIB_SYMBOL_COUNT, 29},
        {"symbol_directory_page", [](Bytes& b) { b[32] = 3; fix_checksum(b, 0); }, LIB_SYMBOL_DIRECTORY_PAGE, 31},
        {"module_pages_outside_file",
         [](Bytes& b) { b[gamma_entry + 15] = 2; fix_checksum(b, module_directory); }, LIB_MODULE_OUTSIDE_FILE,
         gamma_entry + 12},
        {"module_pages_overlapping",
         [](Bytes& b) { b[gamma_entry + 13] = 5; fix_checksum(b, module_directory); }, LIB_MODULE_OVERLAP,
         gamma_entry + 12},
        {"module_before_the_bodies",
         [](Bytes& b) { b[alpha_entry + 13] = 2; fix_checksum(b, module_directory); }, LIB_MODULE_BEFORE_BODIES,
         alpha_entry + 12},
        {"module_record_checksum", [](Bytes& b) { b[beta_body + 5] ^= 0x01; }, LIB_MODULE_RECORD_CHECKSUM, beta_body},
        {"module_record_past_its_pages",
         [](Bytes& b) { b[beta_entry + 15] = 1; fix_checksum(b, module_directory); }, LIB_MODULE_RECORD_CUT_SHORT,
         beta_body + 37 + 44},  // the first filler record crosses into the page cut off
        {"module_fill", [](Bytes& b) { b[alpha_body + 250] = 0x01; }, LIB_MODULE_FILL, alpha_body + 250},
        {"module_header_missing",
         [](Bytes& b) { b[alpha_body] = 0x06; fix_checksum(b, alpha_body); }, LIB_MODULE_NO_HEADER, alpha_body},
        {"module_header_names_another",
         [](Bytes& b) { b[alpha_body + 31] = 'O'; fix_checksum(b, alpha_body); }, LIB_MODULE_NAME, alpha_body},
        {"module_exports_unlisted_name",
         [](Bytes& b) {
             // A record's length byte counts the whole record, so ALPHA's 38 leads from its header
             // record to its export record. The first exported name starts 10 bytes into that,
             // which turns a_one into z_one, a name that the symbol directory lacks.
             const size_t export_record = alpha_body + b[alpha_body + 1];
             b[export_record + 10] = 'z';
             fix_checksum(b, export_record);
         },
         LIB_MODULE_EXPORT_NOT_LISTED, alpha_body + 38 + 2},
        {"module_does_not_export_listed_name",
         [](Bytes& b) {
             // The same edit as in the row above, seen from the other side: the directory still
             // lists a_one for ALPHA, which no longer exports it. With no entry in the body to
             // point at, the problem is placed at the module's start.
             const size_t export_record = alpha_body + b[alpha_body + 1];
             b[export_record + 10] = 'z';
             fix_checksum(b, export_record);
         },
         LIB_MODULE_LISTED_NOT_EXPORTED, alpha_body},
        {"module_directory_out_of_order",
         [](Bytes& b) { b[alpha_entry + 17] = 'Z'; fix_checksum(b, module_directory); }, LIB_MODULE_ORDER,
         beta_entry},
        {"symbol_directory_out_of_order",
         [](Bytes& b) { b[first_symbol_entry + 3] = 'z'; fix_checksum(b, symbol_directory); }, LIB_SYMBOL_ORDER,
         first_symbol_entry + 8},
        {"module_number_past_module_count",
         [](Bytes& b) { b[first_symbol_entry + 1] = 3; fix_checksum(b, symbol_directory); },
         LIB_SYMBOL_MODULE_NUMBER, first_symbol_entry},
    };
    return table;
}

// Has no state of its own; it only ties the table's rows to the test below, which runs once for
// each row.
class LibraryDamage : public ::testing::TestWithParam<Damage> {};

// Applies one row to a fresh copy of the good library, then wants both modes to fail and the row's
// problem to be in the list.
TEST_P(LibraryDamage, IsFoundWhereItIsAndFailsTheCheck)
{
    static PrivateFolder folder;
    // Static, so the library is built once per process and shared by the rows. Each row must
    // therefore change a copy and leave this one alone.
    static const Bytes good = library_of(folder, small_objects(), {"a.obj", "b.obj", "c.obj"});
    // The rows write at fixed offsets, so a library of another size has to stop the test before
    // any edit is made.
    ASSERT_EQ(good.size(), 7 * page);
    Bytes damaged = good;
    GetParam().apply(damaged);
    const Checked checked = check_bytes(damaged);
    EXPECT_EQ(checked.check_status, 1);
    EXPECT_EQ(checked.view_status, 1);
    // One edit can cause several problems, as the two export rows show, so the expected one may
    // stand anywhere in the list and others beside it are accepted.
    bool found = false;
    for (const LibraryProblem& problem : checked.library.problems)
        found = found || (problem.code == GetParam().code && problem.offset == GetParam().offset);
    EXPECT_TRUE(found) << "expected code " << GetParam().code << " at " << GetParam().offset << ", found:\n"
                       << problems_of(checked.library);
}

// The row's name becomes the last part of the test name, so it must be unique in the table and
// made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(EachKind, LibraryDamage, ::testing::ValuesIn(damages()),
                         [](const ::testing::TestParamInfo<Damage>& row) { return std::string(row.param.what); });

// Objects with distinct random names, random exports and sizes on both
// sides of page boundaries (some exact multiples of 256).
std::vector<Bytes> random_objects(std::mt19937& random, std::vector<std::string>& names)
{
    // Each name is added to the caller's list together with its object, so names[i] belongs to
    // objects[i].
    std::vector<Bytes> objects;
    std::set<std::string> used;
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_abcdefghijklmnopqrstuvwxyz";
    while (objects.size() < 40) {
        std::string name;
        const size_t length = 1 + random() % 20;
        for (size_t i = 0; i < length; ++i) name += letters[random() % letters.size()];
        // Distinct as file names too, whatever the case of their letters.
        std::string folded = name;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, and char may be signed.
        for (char& c : folded) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        // A name already taken in any case is thrown away and drawn again. Two such modules would
        // extract to the same file where the file system ignores case.
        if (!used.insert(folded).second) continue;
        std::vector<std::string> symbols;
        // Between 1 and 6 exports. The module's own name as prefix keeps the symbols of different
        // modules apart.
        for (size_t s = 0, count = 1 + random() % 6; s < count; ++s)
            symbols.push_back(name + "_s" + std::to_string(random() % 1000));
        Bytes object = object_module(name, symbols);
        // Objects 0, 5, 10 and so on get exactly 256, 512, 768 or 1024 bytes, the others up to 899
        // more than they have. The target is not below the object's size: with a 20 letter name
        // and six exports, the header record takes 53 bytes and the export record at most 201,
        // together 254.
        size_t target = (objects.size() % 5 == 0) ? 256 * (1 + random() % 4) : object.size() + random() % 900;
        if (target - object.size() == 1) ++target;  // no record is 1 byte long
        objects.push_back(padded_to(object, target));
        names.push_back(name);
    }
    return objects;
}

// Builds a library of 40 modules, extracts them all, and builds again from the extracted files.
// Forty entries of at least 18 bytes are more than one record can hold, so this also covers a
// module directory of several records, which the small library does not.
TEST(LibraryRoundTrip, ExtractAndRebuildGivesTheSameBytes)
{
    PrivateFolder folder;
    // The standard fixes the output of mt19937 for a given seed, and the values are used directly
    // with %, not through a distribution, so the same objects arise on every platform.
    std::mt19937 random(20261220);
    std::vector<std::string> names;
    std::vector<Bytes> objects = random_objects(random, names);
    std::vector<std::string> files;
    // The input files are named unlike their modules, so the names of the extracted files can only
    // have come from the library.
    for (size_t i = 0; i < objects.size(); ++i) files.push_back("in" + std::to_string(i) + ".obj");
    const Bytes original = library_of(folder, objects, files);
    ASSERT_FALSE(original.empty());
    const Checked checked = check_bytes(original);
    EXPECT_EQ(problems_of(checked.library), "");

    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    const std::string library = (folder.path() / "built.lib").string();
    // A count of 0 with no names asks for all modules. They are written to the current folder,
    // which is why the call runs inside out.
    ASSERT_EQ(in_folder(out, [&] { return run_library_extract(library.c_str(), 0, nullptr); }), 0);
    std::vector<fs::path> extracted;
    for (size_t i = 0; i < objects.size(); ++i) {
        extracted.push_back(out / (names[i] + ".obj"));
        // The extracted file must have the object's exact length, without the zero fill that
        // rounds a module up to whole pages.
        EXPECT_EQ(file_bytes(extracted.back().string()), objects[i]) << names[i];
    }
    // Together with the reads above this shows that extraction left one file for each module and
    // nothing else.
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(out), fs::directory_iterator())),
              objects.size());
    std::reverse(extracted.begin(), extracted.end());  // any order of the files builds the same library
    ASSERT_TRUE(build_library(folder.path() / "rebuilt.lib", extracted));
    // The second build had other file names and the opposite order, so equal bytes show that
    // neither finds its way into the library.
    EXPECT_TRUE(file_bytes(folder.file("rebuilt.lib")) == original);
}

// Extraction that must refuse: nothing written, in the folder or beside it.
struct Refusal {
    const char* what;
    // Module i of the library gets the name at position i; a '#' in it is replaced by a control
    // byte before extraction.
    std::vector<std::string> module_names;  // of the library's modules
    // Empty means that all modules are asked for.
    std::vector<std::string> asked;         // modules named on the command line
    const char* message;                    // part of what stderr says
};

// Goes through all levels below the folder, and sorts because directory iteration has no set order
// and two listings are to be compared.
std::vector<std::string> folder_listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Puts the byte `value` in place of every '#' of the module names, in the
// directory and in the module header records, with their checksums made
// right: a name that orvex itself would never take.
Bytes with_byte_in_names(Bytes lib, uint8_t value)
{
    // The library is read first to learn where the entries and bodies are. Those places stay right
    // during the edits, since bytes are replaced one for one and no length changes.
    FILE* stream = stream_over(lib);
    Library library;
    EXPECT_TRUE(read_library(stream, library));
    fclose(stream);
    for (const LibraryModule& module : library.modules) {
        const size_t entry = static_cast<size_t>(module.entry_offset);
        const size_t body = static_cast<size_t>(module.first_page) * page;
        for (size_t i = 0; i < module.name_length; ++i) {
            // The name starts 17 bytes into the directory entry and 31 bytes into the module's
            // header record. Both copies must change alike, or the library would be damaged and
            // not just oddly named.
            if (lib[entry + 17 + i] == '#') lib[entry + 17 + i] = value;
            if (lib[body + 31 + i] == '#') lib[body + 31 + i] = value;
        }
        fix_checksum(lib, body);
    }
    // Once is enough, after the last entry is changed: the one or two modules of these tests share
    // a single directory record. A library with more records would need each of them done.
    fix_checksum(lib, module_directory);
    return lib;
}

// Each row builds an otherwise intact library, so that the names or the request are the reason for
// the refusal.
TEST(LibraryExtract, RefusesBeforeWritingAnything)
{
    // The rows cover names that are unfit as file names, a request for a module that is not there,
    // and two modules that would end up in one file.
    const std::vector<Refusal> refusals = {
        {"parent_folder", {"../x"}, {}, "cannot be a file name"},
        {"absolute_path", {"/abs"}, {}, "cannot be a file name"},
        {"backslash", {"a\\b"}, {}, "cannot be a file name"},
        {"drive_colon", {"c:x"}, {}, "cannot be a file name"},
        {"device_name", {"NUL"}, {}, "cannot be a file name"},
        {"empty_name", {""}, {}, "cannot be a file name"},
        {"space", {"a b"}, {}, "cannot be a file name"},
        {"control_byte", {"a#b"}, {}, "cannot be a file name"},
        {"one_hostile_among_good", {"GOOD", "../up"}, {}, "cannot be a file name"},
        {"named_hostile_module", {"GOOD", "x/y"}, {"x/y"}, "cannot be a file name"},
        {"missing_module", {"GOOD"}, {"OTHER"}, "no module OTHER in"},
        {"same_name_twice", {"TWIN", "TWIN"}, {}, "would both be written to TWIN.obj"},
        {"names_equal_but_for_case", {"twin", "TWIN"}, {}, "would both be written to"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        PrivateFolder folder;
        std::vector<Bytes> objects;
        std::vector<std::string> files;
        for (size_t i = 0; i < refusal.module_names.size(); ++i) {
            // The numbered symbols differ even where two modules have the same name, so the
            // symbols do not clash when the library is built.
            objects.push_back(object_module(refusal.module_names[i], {"sym" + std::to_string(i)}));
            files.push_back("in" + std::to_string(i) + ".obj");
        }
        const Bytes lib = with_byte_in_names(library_of(folder, objects, files), 0x07);
        write_file_bytes(folder.file("hostile.lib"), lib);
        for (const std::string& file : files) fs::remove(folder.path() / file);
        fs::remove(folder.path() / "built.lib");
        // Two levels down, so that "../x" would land in the folder a, which the listing covers. A
        // file written beside the current folder is seen as well as one written in it.
        const fs::path inside = folder.path() / "a" / "b";
        fs::create_directories(inside);
        const std::vector<std::string> before = folder_listing(folder.path());

        const std::string library = (folder.path() / "hostile.lib").string();
        std::vector<char*> asked;
        // The call takes its names as char pointers, the way main gets them. They point into the
        // strings of refusal.asked, which outlive the call.
        for (const std::string& name : refusal.asked) asked.push_back(const_cast<char*>(name.c_str()));
        ::testing::internal::CaptureStderr();
        const int status = in_folder(inside, [&] {
            return run_library_extract(library.c_str(), static_cast<int>(asked.size()), asked.data());
        });
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_NE(said.find(refusal.message), std::string::npos) << said;
        EXPECT_NE(said.find("nothing was written"), std::string::npos) << said;
        // With GOOD beside a hostile name, GOOD.obj must be missing too: all the chosen names have
        // to be judged before the first file is written.
        EXPECT_EQ(folder_listing(folder.path()), before);
    }
}

// A link already stands under the name that the module will be written to. Writing through it
// would change a file outside the current folder.
TEST(LibraryExtract, ReplacesALinkAtTheDestinationWithoutFollowingIt)
{
    PrivateFolder folder;
    const Bytes object = object_module("LINKED", {"linked_sym"});
    library_of(folder, {object}, {"in.obj"});
    const fs::path inside = folder.path() / "inside";
    fs::create_directory(inside);
    const fs::path outside = folder.path() / "outside.obj";
    write_file_bytes(outside.string(), text_bytes("not to be touched"));
    std::error_code error;
    // The form with an error code does not throw, so a system or account without the right to make
    // links skips the test.
    fs::create_symlink(outside, inside / "LINKED.obj", error);
    if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
    const std::string library = (folder.path() / "built.lib").string();
    ASSERT_EQ(in_folder(inside, [&] { return run_library_extract(library.c_str(), 0, nullptr); }), 0);
    EXPECT_FALSE(fs::is_symlink(inside / "LINKED.obj"));
    EXPECT_EQ(file_bytes((inside / "LINKED.obj").string()), object);
    // The link's target keeps its text, so the object took the place of the link itself.
    EXPECT_EQ(file_bytes(outside.string()), text_bytes("not to be touched"));
}

TEST(LibraryExtract, NamedModulesOnly)
{
    PrivateFolder folder;
    const std::vector<Bytes> objects = small_objects();
    library_of(folder, objects, {"a.obj", "b.obj", "c.obj"});
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    const std::string library = (folder.path() / "built.lib").string();
    // A writable array, because the call takes char pointers and a string literal would not
    // convert.
    char gamma[] = "GAMMA";
    char* asked[] = {gamma};
    ASSERT_EQ(in_folder(out, [&] { return run_library_extract(library.c_str(), 1, asked); }), 0);
    // Compares the whole listing, so a second module extracted by mistake would fail as well.
    EXPECT_EQ(folder_listing(out), std::vector<std::string>{(out / "GAMMA.obj").string()});
    EXPECT_EQ(file_bytes((out / "GAMMA.obj").string()), objects[2]);
}

#ifndef _WIN32
// An input longer than any library (an endless device here) is copied up
// to the limit only: it has more pages than a library may, and no length of
// its own to tell, in --check as in sivrak --library's size line.
TEST(LibraryInput, InputPastTheLimitHasNoLengthToTell)
{
    CapturedOutput check, view;
    // The first callback is for input that cannot be had and must not run here. The second gets
    // the stream, and what it returns becomes the status checked below.
    const int status = with_library_input("/dev/zero", [](const char*, int) { ADD_FAILURE(); }, [&](FILE* stream) {
        EXPECT_EQ(check_library(stream, "zero", check.stream()), 1);
        return inspect_library(stream, "zero", view.stream());
    });
    EXPECT_EQ(status, 1);
    // The limit is 65536 pages of 256 bytes, 16777216 bytes, so the first problem is placed just
    // past the last allowed page. The second comes from the content, which is all zeros and so has
    // no header record.
    EXPECT_EQ(check.text(),
              "page 65536, offset 0: file has more than 65536 pages\n"
              "page 0, offset 0: header record cut short\n"
              "zero: 2 problems; the rest of the library cannot be read\n");
    const std::string view_start = "\nLIB file -> zero\nfilesize  = more than 16777216 bytes\n\n\nHmm... zero: file has "
                                   "more than 65536 pages (page 65536, offset 0).\n";
    // Only the start of the view is fixed here; what follows the first problem is left open.
    EXPECT_EQ(view.text().substr(0, view_start.size()), view_start);
}
#endif

// Standard input that cannot be read (a descriptor open for writing only)
// is no library of no bytes: it is refused as an input that cannot be had,
// with the failed read's reason.
TEST(LibraryInput, ReadErrorIsRefusedNotTakenAsTheEnd)
{
    const PrivateFolder folder;
    // The file has a page of bytes in it, so the failure comes from reading and not from an empty
    // input.
    ASSERT_TRUE(write_file_bytes(folder.file("write_only"), Bytes(page, 0)));
    // Static, because the callback that sets it captures nothing and could not reach a local
    // variable.
    static int reported_error;
    // Set by assignment, since a static keeps its value when the test is repeated in one process.
    // The -1 stands for a callback that did not run.
    reported_error = -1;
    bool mode_ran = false;
    int status = 0;
    {
        const StandardInputFrom input(folder.file("write_only"), StandardInputFrom::WRITE_ONLY);
        // The name "-" asks for standard input, which at this point is the descriptor that can
        // only be written.
        status = with_library_input(
            "-", [](const char*, int error) { reported_error = error; },
            [&](FILE*) {
                mode_ran = true;
                return 0;
            });
    }
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(mode_ran);
    // A positive value is the error number of the failed read; -1 would mean that nothing was
    // reported, and 0 that no reason was given.
    EXPECT_GT(reported_error, 0);
}

}  // namespace
