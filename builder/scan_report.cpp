/*
 * Scans object files one after another and writes for each either what it contains or why it was
 * refused, as tab-separated lines or as one JSON document. Each scan leaves its outcome in shared
 * tables and in scan_record_count or scan_refusal, and the entry writers read it from there, so an
 * entry must be written before the next scan starts. Symbols and pool bytes of accepted files stay
 * counted, which lets the run-wide limits build up from file to file.
 */
#include "scan_report.h"

#include <cstring>
#include <string>

#include "builder_tables.h"
#include "json_output.h"
#include "library_one_pass.h"
#include "object_scan.h"
#include "report_output.h"
#include "scan_reasons.h"

namespace {

// The module's symbols as the library will hold them: up to a zero byte.
std::string symbol_name(int32_t k) { return symbol_table[k].name; }

}  // namespace

void put_scan_entry_text(int32_t index, const char* file, ScanResult result, FILE* out)
{
    const std::string shown_file = shown_name(file);
    if (result != SCAN_OK) {
        // Only scan_refusal is read on this path; module_table[index] describes a module only
        // after an accepted scan.
        fprintf(out, "refused\t%s\t%s\n", shown_file.c_str(), shown_name(describe_scan_refusal(scan_refusal)).c_str());
        return;
    }
    const ModuleEntry& module = module_table[index];
    const std::string module_name = shown_name(module.name);
    // The format takes long long throughout. scan_record_count is passed without a cast, so it has
    // to keep that type.
    fprintf(out, "module\t%lld\t%lld\t%lld\t%s\t%s\n", scan_record_count, static_cast<long long>(module.content_length),
            static_cast<long long>(planned_body_pages(index)), module_name.c_str(), shown_file.c_str());
    // A module's symbols lie side by side in symbol_table: with first_symbol 10 and export_count 3
    // they are entries 10, 11 and 12.
    for (int32_t k = module.first_symbol; k < module.first_symbol + module.export_count; ++k)
        fprintf(out, "symbol\t%s\t%s\n", shown_name(symbol_name(k)).c_str(), module_name.c_str());
}

// Writes one complete object, so the caller must have an array open, or a key waiting for its
// value. Names are handed over as they are, without the shown_name step of the text form.
void put_scan_entry_json(JsonWriter& json, int32_t index, const char* file, ScanResult result)
{
    json_begin_object(json);
    json_member_text(json, "file", file);
    json_member_bool(json, "accepted", result == SCAN_OK);
    if (result != SCAN_OK) {
        const ScanRefusal& r = scan_refusal;
        json_member_text(json, "result", scan_result_word(result));
        json_member_text(json, "reason", scan_reason_word(r.reason));
        json_member_text(json, "message", describe_scan_refusal(r));
        // A negative record number means that the refusal concerns no particular record; the three
        // members are then left out instead of showing -1. The byte offset below is treated the
        // same way.
        if (r.record_number >= 0) {
            json_member_number(json, "record", r.record_number);
            json_member_number(json, "record_offset", r.record_offset);
            json_member_number(json, "record_type", r.record_type);
        }
        if (r.byte_offset >= 0)
            json_member_number(json, "offset", r.byte_offset);
        json_end_object(json);
        return;
    }
    const ModuleEntry& module = module_table[index];
    json_member_text(json, "module", module.name);
    json_member_number(json, "records", scan_record_count);
    json_member_number(json, "bytes", module.content_length);
    json_member_number(json, "pages", planned_body_pages(index));
    json_key(json, "symbols");
    json_begin_array(json);
    for (int32_t k = module.first_symbol; k < module.first_symbol + module.export_count; ++k)
        json_text(json, symbol_name(k));
    json_end_array(json);
    json_end_object(json);
}

int scan_object_files_report(int count, char** names, bool json_wanted, FILE* out)
{
    JsonWriter json = json_writer(out);
    if (json_wanted) {
        json_begin_document(json, "orvex", "scan");
        json_key(json, "files");
        json_begin_array(json);
    }
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        // Both fill marks are taken before the scan, so that whatever a refused file added can be
        // dropped by setting them back.
        const int32_t symbols_before = symbol_count;
        const int32_t pool_before = pool_fill;
        // Slot 0 serves every file, since its entry is written before the next scan; the number of
        // files is therefore not bound by the size of module_table.
        const ScanResult result = scan_object(0, names[i]);
        if (json_wanted)
            put_scan_entry_json(json, 0, names[i], result);
        else
            put_scan_entry_text(0, names[i], result, out);
        close_module_copies();
        if (result != SCAN_OK) {
            ++refused;
            // This has to wait until the entry is written. With 40 symbols before a refused file,
            // the next one starts at 40 again.
            symbol_count = symbols_before;
            pool_fill = pool_before;
        }
    }
    // The totals follow the array because they are known only now: 5 files with 2 refused give 3
    // accepted. An empty list still makes a whole document and returns 0.
    if (json_wanted) {
        json_end_array(json);
        json_member_number(json, "accepted", count - refused);
        json_member_number(json, "refused", refused);
        json_end_object(json);
        json_finish(json);
    }
    return refused == 0 ? 0 : 1;
}
