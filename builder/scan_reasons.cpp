/*
 * Turns the outcome of an object scan into text: a sentence built from the numbers stored in the
 * refusal, or a fixed word for a reason or a result. A sentence about a record starts with where
 * the record lies, then says what is wrong with it, and for some reasons ends with the values that
 * would have been taken. Those lists are worked out by putting each byte value to a predicate, so
 * they follow the rules in force and need no upkeep here. A new reason needs a case in both the
 * sentence and the word switch.
 */
#include "scan_reasons.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "builder_tables.h"
#include "list_words.h"
#include "record_layout.h"

namespace {

// Only the low eight bits are shown, which keeps the text at two digits: 0x1fe gives "0xfe". The
// longest result is four characters and a zero byte, well within the buffer.
std::string hex_byte(int value)
{
    char text[8];
    snprintf(text, sizeof text, "0x%02x", value & 0xff);
    return text;
}

// "0x20, 0xa0, 0xb0 and 0xc0": every byte value that `accepted` takes.
std::string accepted_values(bool (*accepted)(uint8_t))
{
    // Collected before any text is made, because list_separator needs the total as well as the
    // position to choose what goes before an item.
    std::vector<int> values;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int value = 0; value < 256; ++value)
        if (accepted(static_cast<uint8_t>(value)))
            values.push_back(value);
    std::string list;
    for (size_t i = 0; i < values.size(); ++i)
        list += list_separator(i, values.size()) + hex_byte(values[i]);
    return list;
}

// Reduces the optional offset to yes or no, the form accepted_values asks for; the offset itself
// does not matter here.
bool kind_has_layout(uint8_t kind) { return export_name_offset(kind).has_value(); }

// Brings its own ": " and is empty for error 0, so callers append it without a test and no message
// ends in a stray colon.
std::string system_reason(int error)
{
    return error == 0 ? std::string() : std::string(": ") + strerror(error);
}

// Ends in a colon and a space, so the caller's text follows directly: number 3, type 6 and offset
// 120 give "record #3 (type 0x06) at offset 120: ".
std::string where(const ScanRefusal& refusal)
{
    return "record #" + std::to_string(refusal.record_number) + " (type " + hex_byte(refusal.record_type) +
           ") at offset " + std::to_string(refusal.record_offset) + ": ";
}

// Begins with a space, to follow a noun directly. A negative byte_offset means there is no such
// byte, so test for it first where it can occur.
std::string at_byte(const ScanRefusal& refusal) { return " at offset " + std::to_string(refusal.byte_offset); }

}  // namespace

std::string describe_scan_refusal(const ScanRefusal& r)
{
    // There is no default, so a compiler that warns about unhandled enumerators can point to a
    // reason without a sentence. REASON_NONE and unlisted values reach the "accepted" at the end.
    switch (r.reason) {
    case REASON_NONE: break;
    case REASON_CANNOT_OPEN: return "cannot be opened" + system_reason(r.system_error);
    case REASON_READ_FAILED:
        return "a read failed after offset " + std::to_string(r.record_offset) + system_reason(r.system_error);
    case REASON_RECORD_CUT_SHORT:
        return where(r) + "cut short: its length byte says " + std::to_string(r.value) +
               " bytes, and the file ends before them";
    case REASON_LENGTH_BELOW_TWO:
        return where(r) + "length byte " + std::to_string(r.value) +
               ", less than the 2 bytes of a record's type and length";
    case REASON_CHECKSUM:
        // The value here is the sum that was found, not the checksum byte stored in the file; a
        // record holds when the low byte of its sum is 0xff.
        return where(r) + "the checksum does not hold: the record's bytes add up to " + hex_byte(r.value) +
               ", not 0xff";
    case REASON_HEADER_NO_VARIANT: return where(r) + "the module header ends before its variant byte";
    case REASON_VARIANT:
        return where(r) + "module header variant " + hex_byte(r.value) +
               ", which the builder does not accept (it takes " + accepted_values(builder_accepts_variant) + ")";
    case REASON_HEADER_NAME_OUTSIDE:
        // A negative offset marks a length byte that is itself outside the body, so there is no
        // position to print. Otherwise the length byte was found, and it is the name after it that
        // runs too far.
        if (r.byte_offset < 0)
            return where(r) + "the module name's length byte (variant " + hex_byte(r.value) +
                   ") lies past the record's body";
        return where(r) + "the module name (variant " + hex_byte(r.value) + ", its length byte" + at_byte(r) +
               ") reaches the record's checksum byte";
    case REASON_NAME_NOT_PRINTABLE:
        return where(r) + "module name byte " + hex_byte(r.value) + at_byte(r) +
               " is not printable (the builder takes 0x20 to 0x7e)";
    case REASON_ENTRY_KIND:
        return where(r) + "export entry kind " + hex_byte(r.value) + at_byte(r) + " has no layout (known: " +
               accepted_values(kind_has_layout) + ")";
    case REASON_ENTRY_OUTSIDE: return where(r) + "the export entry" + at_byte(r) + " reaches the record's checksum byte";
    // The pool and the symbol limit below are shared by all files of a run, so these two refusals
    // can depend on the files scanned earlier and not on this one alone.
    case REASON_POOL_FULL:
        return where(r) + "the name of " + std::to_string(r.value) + " bytes" + at_byte(r) +
               " does not fit the string pool (" + std::to_string(string_pool_size) +
               " bytes for every name of one build)";
    case REASON_TOO_MANY_SYMBOLS:
        return where(r) + "the export entry" + at_byte(r) + " is one symbol more than the " +
               std::to_string(symbol_limit) + " that one build takes";
    case REASON_NO_EXPORTS: return "no export symbol: a module of a library exports at least one";
    case REASON_NO_MODULE_HEADER: return "no module header record: a module of a library needs a name";
    case REASON_CANNOT_COPY:
        return "cannot be copied: no temporary file for a piped file" + system_reason(r.system_error);
    case REASON_COPY_FAILED:
        return "cannot be copied: a write of its temporary copy failed" + system_reason(r.system_error);
    }
    return "accepted";
}

// These words end up as "reason" in the JSON report, so changing one changes what its readers must
// match, while the sentences above can be reworded freely. The results are string literals and are
// not to be freed.
const char* scan_reason_word(ScanReason reason)
{
    switch (reason) {
    case REASON_NONE: return "none";
    case REASON_CANNOT_OPEN: return "cannot_open";
    case REASON_READ_FAILED: return "read_failed";
    case REASON_RECORD_CUT_SHORT: return "record_cut_short";
    case REASON_LENGTH_BELOW_TWO: return "length_below_two";
    case REASON_CHECKSUM: return "checksum";
    case REASON_HEADER_NO_VARIANT: return "module_header_no_variant";
    case REASON_VARIANT: return "module_variant";
    case REASON_HEADER_NAME_OUTSIDE: return "module_name_outside";
    case REASON_NAME_NOT_PRINTABLE: return "module_name_not_printable";
    case REASON_ENTRY_KIND: return "export_entry_kind";
    case REASON_ENTRY_OUTSIDE: return "export_entry_outside";
    case REASON_POOL_FULL: return "string_pool_full";
    case REASON_TOO_MANY_SYMBOLS: return "too_many_symbols";
    case REASON_NO_EXPORTS: return "no_exports";
    case REASON_NO_MODULE_HEADER: return "no_module_header";
    case REASON_CANNOT_COPY: return "cannot_copy";
    case REASON_COPY_FAILED: return "copy_failed";
    }
    return "none";
}

const char* scan_result_word(ScanResult result)
{
    switch (result) {
    case SCAN_OK: return "accepted";
    case SCAN_CANNOT_OPEN: return "cannot_open";
    case SCAN_UNSUPPORTED: return "unsupported";
    case SCAN_POOL_FULL: return "pool_full";
    case SCAN_TOO_MANY_SYMBOLS: return "too_many_symbols";
    case SCAN_NO_EXPORTS: return "no_exports";
    case SCAN_CANNOT_COPY: return "cannot_copy";
    case SCAN_COPY_FAILED: return "copy_failed";
    }
    // A value outside the list reads as a refusal, never as "accepted".
    return "unsupported";
}
