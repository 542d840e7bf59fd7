// The object scan over arbitrary bytes, with the run-wide tables checked
// after every result.
//
// Input: byte 0 fills that many times 128 bytes of the pool beforehand (as
// a subcommand file's names would), byte 1 that many times 8 symbols of an
// earlier file (at most 1999), so that the pool and symbol limits are in
// reach; the rest is split into up to 4 object files (split_pieces), which
// are scanned in turn until the first refusal.
#include <algorithm>
#include <cstring>

#include "builder_tables.h"
#include "fuzz_support.h"
#include "json_check.h"
#include "object_scan.h"
#include "record_layout.h"
#include "scan_reasons.h"
#include "scan_report.h"

namespace {

// The longest names that a record of 255 bytes can hold, whatever the
// library's own limits: a module name after a length byte at offset 30
// (the lowest P), a symbol name after a length byte at offset 9 (the first
// entry of kind 0x00 or 0x20).
constexpr int longest_module_name_in_a_record = 255 - 1 - 31;
constexpr int longest_symbol_name_in_a_record = 255 - 1 - 10;
static_assert(longest_module_name_in_a_record == 223 && longest_symbol_name_in_a_record == 244);

// A name in the pool: from `from` on, zero-terminated before pool_fill.
bool stored_in_pool(const char* name, int32_t from)
{
    if (name < string_pool + from || name >= string_pool + pool_fill) return false;
    return memchr(name, 0, string_pool + pool_fill - name) != nullptr;
}

void check_tables(int32_t index, ScanResult result, int32_t pool_before, int32_t symbols_before,
                  const InputPiece& piece)
{
    const ModuleEntry& module = module_table[index];
    FUZZ_CHECK(pool_fill >= pool_before && pool_fill <= string_pool_size);
    FUZZ_CHECK(symbol_count >= symbols_before && symbol_count <= symbol_limit);
    FUZZ_CHECK(module.first_symbol == symbols_before);
    FUZZ_CHECK(module.export_count >= 0);
    FUZZ_CHECK(module.first_symbol + module.export_count == symbol_count);
    for (int32_t s = module.first_symbol; s < symbol_count; ++s) {
        FUZZ_CHECK(stored_in_pool(symbol_table[s].name, pool_before));
        FUZZ_CHECK(strlen(symbol_table[s].name) <= size_t(longest_symbol_name_in_a_record));
    }
    if (module.name != nullptr) {
        FUZZ_CHECK(stored_in_pool(module.name, pool_before));
        const size_t length = strlen(module.name);
        FUZZ_CHECK(length <= size_t(longest_module_name_in_a_record));
        for (size_t i = 0; i < length; ++i) FUZZ_CHECK(is_printable(uint8_t(module.name[i])));
    }
    switch (result) {
    case SCAN_OK:
        FUZZ_CHECK(module.name != nullptr);
        FUZZ_CHECK(module.export_count >= 1);
        [[fallthrough]];
    case SCAN_NO_EXPORTS:
        // Read to the end: only a single stray byte may be left uncounted.
        FUZZ_CHECK(module.byte_size >= 0 && size_t(module.byte_size) <= piece.size);
        FUZZ_CHECK(piece.size - size_t(module.byte_size) <= 1);
        if (result == SCAN_NO_EXPORTS) FUZZ_CHECK(module.export_count == 0);
        break;
    case SCAN_UNSUPPORTED:
    case SCAN_POOL_FULL:
    case SCAN_TOO_MANY_SYMBOLS:
        break;
    case SCAN_CANNOT_OPEN:
    case SCAN_CANNOT_COPY:
    case SCAN_COPY_FAILED:
        FUZZ_CHECK(false && "a stream in memory always opens and is never copied");
    }
    if (result == SCAN_TOO_MANY_SYMBOLS) FUZZ_CHECK(symbol_count == symbol_limit);
    // The reason belongs to the result, and the place it names lies in the file.
    const ScanRefusal& why = scan_refusal;
    FUZZ_CHECK((why.reason == REASON_NONE) == (result == SCAN_OK));
    FUZZ_CHECK((why.reason == REASON_POOL_FULL) == (result == SCAN_POOL_FULL));
    FUZZ_CHECK((why.reason == REASON_TOO_MANY_SYMBOLS) == (result == SCAN_TOO_MANY_SYMBOLS));
    FUZZ_CHECK((why.reason == REASON_NO_EXPORTS) == (result == SCAN_NO_EXPORTS));
    FUZZ_CHECK(why.record_number < scan_record_count + 1);
    if (why.record_number >= 0) {
        FUZZ_CHECK(why.record_offset >= 0 && size_t(why.record_offset) < piece.size);
        FUZZ_CHECK(why.byte_offset < 0 || (why.byte_offset >= why.record_offset && size_t(why.byte_offset) < piece.size));
    }
    FUZZ_CHECK(!describe_scan_refusal(why).empty());
    CapturedText text, json_text;
    put_scan_entry_text(index, "x.obj", result, text.stream);
    FUZZ_CHECK(text.text().find(result == SCAN_OK ? "module\t" : "refused\tx.obj\t") == 0);
    JsonWriter json = json_writer(json_text.stream);
    put_scan_entry_json(json, index, "x.obj", result);
    json_finish(json);
    FUZZ_CHECK(is_json_document(json_text.text()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    reset_builder_tables();
    // Earlier names: one long filler name, its zero byte at the end.
    const int32_t filler = int32_t(data[0]) * 128;
    if (filler > 0) {
        memset(string_pool, 'f', filler - 1);
        pool_fill = filler;
    }
    const int32_t earlier_symbols = std::min<int32_t>(int32_t(data[1]) * 8, symbol_limit);
    for (int32_t s = 0; s < earlier_symbols; ++s) symbol_table[s].name = "";
    symbol_count = earlier_symbols;

    static const char* const paths[] = {"a.obj", "b.obj", "c.obj", "d.obj"};
    const std::vector<InputPiece> pieces = split_pieces(data + 2, size - 2, 4);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int32_t pool_before = pool_fill;
        const int32_t symbols_before = symbol_count;
        FILE* in = open_bytes(pieces[i].bytes, pieces[i].size);
        FUZZ_CHECK(in != nullptr);
        const ScanResult result = scan_object_stream(int32_t(i), paths[i], in);
        fclose(in);
        FUZZ_CHECK(module_table[i].path == paths[i]);
        check_tables(int32_t(i), result, pool_before, symbols_before, pieces[i]);
        if (result != SCAN_OK) break;
    }
    return 0;
}
