// Layouts of the record types that the tools decode. Offsets are record
// offsets: they count from the type byte at 0, so the body starts at 2.
#pragma once

#include <cstdint>
#include <optional>

// Record types.
constexpr uint8_t export_record_type = 0x14;
constexpr uint8_t export_record_type_alt = 0x94;
constexpr uint8_t module_header_record_type = 0x83;
constexpr uint8_t module_header_record_type_alt = 0x84;
constexpr uint8_t source_record_type = 0x86;
constexpr uint8_t library_header_record_type = 0xE0;
constexpr uint8_t module_directory_record_type = 0x62;
constexpr uint8_t module_directory_last_record_type = 0xE2;
constexpr uint8_t symbol_directory_record_type = 0x64;
constexpr uint8_t symbol_directory_last_record_type = 0xE4;

inline bool is_export_record(uint8_t type)
{
    return type == export_record_type || type == export_record_type_alt;
}
inline bool is_module_header_record(uint8_t type)
{
    return type == module_header_record_type || type == module_header_record_type_alt;
}

// Export record: a run of entries from record offset 2 up to the checksum
// byte. Entry offsets count from an entry's first byte.
constexpr int export_first_entry_offset = 2;
constexpr int export_entry_kind_offset = 2;

// The entry offset of an export entry's name length byte, by entry kind
// byte; none for a kind without a layout.
std::optional<int> export_name_offset(uint8_t entry_kind);

// Module header record.
constexpr int module_variant_offset = 2;
constexpr int module_timestamp_offset = 3;
constexpr int timestamp_size = 12;
// The entry field, then 2 bytes, then the program name's length byte P.
constexpr int entry_field_size = 4;
constexpr int entry_field_gap = 2;
constexpr int module_entry_field_back = entry_field_size + entry_field_gap;
static_assert(module_entry_field_back == 6);
// The entry field may not overlap the first timestamp: no variant's P lies
// below this.
constexpr int module_lowest_name_offset = module_timestamp_offset + timestamp_size + module_entry_field_back;
static_assert(module_lowest_name_offset == 21);

// P, the record offset of the program name's length byte, by variant byte;
// none for a variant without a layout.
std::optional<int> module_name_offset(uint8_t variant);

// True for the variants whose modules the builder takes into a library:
// those with a layout, except 0x00.
bool builder_accepts_variant(uint8_t variant);

// Source record.
constexpr int source_name_length_offset = 9;

// Printable bytes, the one character class of both tools.
constexpr uint8_t printable_low = 0x20;
constexpr uint8_t printable_high = 0x7E;
constexpr bool is_printable(uint8_t byte) { return byte >= printable_low && byte <= printable_high; }
// How a byte shows where only printable bytes may stand: itself, or '.'.
constexpr char shown_char(uint8_t byte) { return is_printable(byte) ? static_cast<char>(byte) : '.'; }

// An unsigned 32-bit big-endian number at bytes[offset .. offset + 3].
inline uint32_t read_u32_be(const uint8_t* bytes, int offset)
{
    return (uint32_t(bytes[offset]) << 24) | (uint32_t(bytes[offset + 1]) << 16) |
           (uint32_t(bytes[offset + 2]) << 8) | uint32_t(bytes[offset + 3]);
}
