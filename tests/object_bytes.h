// Small builders of object module bytes for the builder's tests: records
// with their checksum computed, module header and export records from names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b)
{
    // push_back, not insert: GCC 12 reports false array bounds warnings for
    // insert of short vectors.
    a.reserve(a.size() + b.size());
    for (uint8_t byte : b) a.push_back(byte);
    return a;
}

inline Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A record of the given type around the body: length byte, checksum byte.
inline Bytes record(uint8_t type, const Bytes& body)
{
    Bytes r;
    r.reserve(body.size() + 3);
    r.push_back(type);
    r.push_back(static_cast<uint8_t>(body.size() + 3));
    for (uint8_t byte : body) r.push_back(byte);
    unsigned sum = 0;
    for (uint8_t b : r) sum += b;
    r.push_back(static_cast<uint8_t>(0xFF - (sum & 0xFF)));
    return r;
}

// Body of a module header record with variant 0xB0: the name's length byte
// at record offset 30, then the name and an empty ENV? | ARC? string.
inline Bytes module_header_body(const std::string& name, uint8_t variant = 0xB0)
{
    Bytes body = Bytes{variant} + text_bytes("201203170930");
    const int p = (variant == 0x20) ? 38 : (variant == 0xB0 || variant == 0xC0) ? 30 : 34;
    body.resize(p - 2, 0x00);
    body.push_back(static_cast<uint8_t>(name.size()));
    body = body + text_bytes(name);
    body.push_back(0x00);
    return body;
}

inline Bytes module_header(const std::string& name, uint8_t variant = 0xB0)
{
    return record(0x83, module_header_body(name, variant));
}

// One export entry: 2 bytes, kind, 4 or 5 bytes, counted name.
inline Bytes export_entry(const std::string& name, uint8_t kind = 0x00)
{
    Bytes entry{0x00, 0x00, kind, 0x00, 0x00, 0x00, 0x00};
    if (kind == 0x40) entry.push_back(0x00);
    entry.push_back(static_cast<uint8_t>(name.size()));
    return entry + text_bytes(name);
}

inline Bytes export_record(const std::vector<std::string>& names, uint8_t kind = 0x00)
{
    Bytes body;
    for (const std::string& name : names) body = body + export_entry(name, kind);
    return record(0x14, body);
}

// A whole object module: a header and as many export records as its
// symbols need.
inline Bytes object_module(const std::string& name, const std::vector<std::string>& symbols)
{
    Bytes file = module_header(name);
    std::vector<std::string> batch;
    size_t body = 0;
    for (const std::string& symbol : symbols) {
        const size_t entry = 8 + symbol.size();
        if (body + entry > 252) {
            file = file + export_record(batch);
            batch.clear();
            body = 0;
        }
        batch.push_back(symbol);
        body += entry;
    }
    if (!batch.empty()) file = file + export_record(batch);
    return file;
}
