// A library put together here byte by byte, laid out as orvex lays one out
// but past the limits that orvex keeps: as many modules and symbols as a
// test asks for. Shared by the library and librarian tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "object_bytes.h"

namespace crafted {

constexpr size_t page = 256;

// In place: `a = a + b` would copy the whole file for every module.
inline void append(Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); }

inline void put_u16(Bytes& bytes, size_t at, size_t value)
{
    bytes[at] = static_cast<uint8_t>(value >> 8 & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

// Directory records as the writer packs them: entries until the next one
// would not fit, each record closed with its checksum; the last record of
// the last type, then zero fill to the page's end.
inline Bytes directory(const std::vector<Bytes>& entries, int max_length, uint8_t type, uint8_t last_type)
{
    Bytes out;
    Bytes body;
    auto close = [&](uint8_t record_type) {
        append(out, record(record_type, body));
        body.clear();
    };
    for (const Bytes& entry : entries) {
        if (!body.empty() && body.size() + entry.size() + 3 > static_cast<size_t>(max_length)) close(type);
        body = body + entry;
    }
    close(last_type);
    out.resize((out.size() + page - 1) / page * page, 0);
    return out;
}

inline std::string numbered(char first, size_t number)
{
    char text[32];
    snprintf(text, sizeof text, "%c%05zu", first, number);
    return text;
}

// `module_count` modules M00000, M00001, ... and `symbol_count` symbols
// S00000, S00001, ..., symbol i exported by module i % module_count: every
// module on whole pages of its own, both directories in name order, and
// the header's counts as many as the directories hold (each count kept to
// 16 bits, as the header holds it).
inline Bytes library(size_t module_count, size_t symbol_count)
{
    std::vector<Bytes> objects(module_count);
    std::vector<std::vector<std::string>> exports(module_count);
    std::vector<Bytes> symbol_entries;
    for (size_t i = 0; i < symbol_count; ++i) {
        const std::string name = numbered('S', i);
        exports[i % module_count].push_back(name);
        Bytes entry{0, 0, static_cast<uint8_t>(name.size())};
        put_u16(entry, 0, i % module_count);
        symbol_entries.push_back(entry + text_bytes(name));
    }
    for (size_t k = 0; k < module_count; ++k) objects[k] = object_module(numbered('M', k), exports[k]);
    const Bytes symbols = directory(symbol_entries, 255, 0x64, 0xE4);
    // The module entries' first pages depend on the module directory's own
    // length, which does not: measured with zero pages first.
    auto module_directory = [&](size_t first_body_page) {
        std::vector<Bytes> entries;
        size_t at = first_body_page;
        for (size_t k = 0; k < module_count; ++k) {
            const std::string name = numbered('M', k);
            const size_t pages = (objects[k].size() + page - 1) / page;
            Bytes entry = text_bytes("020916113234") + Bytes{0, 0, 0, 0, static_cast<uint8_t>(name.size())};
            put_u16(entry, 12, at);
            put_u16(entry, 14, pages);
            entries.push_back(entry + text_bytes(name));
            at += pages;
        }
        return directory(entries, 243, 0x62, 0xE2);
    };
    const size_t module_pages = module_directory(0).size() / page;
    const Bytes modules = module_directory(1 + module_pages + symbols.size() / page);

    Bytes header_body(40, 0);
    const Bytes stamp = text_bytes("020916113234");
    for (size_t i = 0; i < stamp.size(); ++i) header_body[1 + i] = header_body[13 + i] = stamp[i];
    put_u16(header_body, 25, module_count & 0xFFFF);
    put_u16(header_body, 27, symbol_count & 0xFFFF);
    put_u16(header_body, 29, 1 + module_pages);
    header_body[31] = 8;
    const Bytes identifier = text_bytes("ORVEX-01");
    for (size_t i = 0; i < identifier.size(); ++i) header_body[32 + i] = identifier[i];
    Bytes file = record(0xE0, header_body);
    file.resize(page, 0);
    append(file, modules);
    append(file, symbols);
    for (const Bytes& object : objects) {
        append(file, object);
        file.resize((file.size() + page - 1) / page * page, 0);
    }
    return file;
}

}  // namespace crafted
