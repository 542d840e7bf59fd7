// Layout of a library file (written by the builder, read by both tools): a
// header page, the module directory, the symbol directory and the module
// bodies, every area on whole 256-byte pages.
#pragma once

#include <cstdint>

constexpr int page_size = 256;
constexpr int32_t max_library_pages = 65536;  // page numbers are 16-bit
// The most modules and symbols that a library holds: as many as a build
// takes object files and exports.
constexpr int32_t max_library_modules = 256;
constexpr int32_t max_library_symbols = 1999;

constexpr char library_stamp[] = "020916113234";
constexpr int library_stamp_size = sizeof library_stamp - 1;
constexpr char tool_identifier[] = "ORVEX-01";
constexpr int tool_identifier_size = sizeof tool_identifier - 1;
static_assert(library_stamp_size == 12 && tool_identifier_size == 8);

// Library header record, bytes 0 to 42 of page 0.
constexpr int header_zero_offset = 2;
constexpr int header_stamp_offset = 3;
constexpr int header_second_stamp_offset = header_stamp_offset + library_stamp_size;
constexpr int header_module_count_offset = header_second_stamp_offset + library_stamp_size;
constexpr int header_symbol_count_offset = header_module_count_offset + 2;
constexpr int header_symbol_directory_page_offset = header_symbol_count_offset + 2;
constexpr int header_identifier_length_offset = header_symbol_directory_page_offset + 2;
constexpr int header_identifier_offset = header_identifier_length_offset + 1;
constexpr int header_checksum_offset = header_identifier_offset + tool_identifier_size;
constexpr int header_record_length = header_checksum_offset + 1;
static_assert(header_module_count_offset == 27 && header_symbol_directory_page_offset == 31);
// The header record's length without the tool identifier: the fields
// before it and the checksum byte after it.
constexpr int header_fixed_length = header_identifier_offset + 1;
static_assert(header_fixed_length == 35 && header_record_length == header_fixed_length + tool_identifier_size);

// Directory records: type and length bytes, entries, checksum byte.
constexpr int directory_first_entry_offset = 2;

// Module directory entry: stamp, first page, page count, counted name.
constexpr int module_entry_first_page_offset = library_stamp_size;
constexpr int module_entry_page_count_offset = module_entry_first_page_offset + 2;
constexpr int module_entry_name_length_offset = module_entry_page_count_offset + 2;
constexpr int module_entry_fixed_size = module_entry_name_length_offset + 1;
static_assert(module_entry_fixed_size == 17);
// A module directory record ends at 243 bytes, not 255: the buffer keeps the
// room of one more stamp (12 bytes), and the rule holds for the last entry too.
constexpr int module_record_max_length = 243;
constexpr int module_name_max = module_record_max_length - directory_first_entry_offset -
                                module_entry_fixed_size - 1;
static_assert(module_name_max == 223);

// Symbol directory entry: module number, counted name.
constexpr int symbol_entry_name_length_offset = 2;
constexpr int symbol_entry_fixed_size = 3;
constexpr int symbol_record_max_length = 255;
constexpr int symbol_name_max = symbol_record_max_length - directory_first_entry_offset -
                                symbol_entry_fixed_size - 1;
static_assert(symbol_name_max == 249);

// The copy buffer of append_file is the string pool itself.
constexpr int append_chunk_size = 32768;

inline void put_u16_be(uint8_t* bytes, int offset, int32_t value)
{
    bytes[offset] = static_cast<uint8_t>((value >> 8) & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value & 0xFF);
}
