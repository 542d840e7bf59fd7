// Libraries for the reader's tests: built by the orvex that the suite built,
// then changed byte by byte with their checksums made right again.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "object_bytes.h"

// Builds a library with the orvex that the suite built; true when it exits 0.
inline bool build_library(const std::filesystem::path& library, const std::vector<std::filesystem::path>& objects)
{
    std::string command = std::string(ORVEX_PATH) + " \"" + library.string() + "\"";
    for (const std::filesystem::path& object : objects) command += " \"" + object.string() + "\"";
    // What orvex said goes beside the library, and into the test's output
    // when the build fails, so that a failure says why.
    const std::filesystem::path said = library.string() + ".stderr";
    const int status = std::system((command + " 2>\"" + said.string() + "\"").c_str());
    std::ifstream said_stream(said, std::ios::binary);
    const std::string messages((std::istreambuf_iterator<char>(said_stream)), std::istreambuf_iterator<char>());
    said_stream.close();
    std::error_code ignored;
    std::filesystem::remove(said, ignored);
    if (status != 0)
        std::cerr << "orvex exited with " << status << ":\n" << messages;
    return status == 0;
}

// Sets the checksum byte of the record at `record_at` so that it holds.
inline void fix_checksum(Bytes& bytes, size_t record_at)
{
    const size_t length = bytes[record_at + 1];
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < length; ++i) sum += bytes[record_at + i];
    bytes[record_at + length - 1] = static_cast<uint8_t>(0xFF - (sum & 0xFF));
}

inline void put_u16(Bytes& bytes, size_t at, unsigned value)
{
    bytes[at] = static_cast<uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

// The object padded with filler records (type 0x06) to exactly `size` bytes
// of whole records; `size` must leave no room of a single byte.
inline Bytes padded_to(Bytes object, size_t size)
{
    while (object.size() < size) {
        const size_t room = size - object.size();
        if (room == 2) {
            object = object + Bytes{0xFD, 0x02};  // a record of 2 bytes: FD + 02 = FF
            continue;
        }
        size_t body = room - 3 < 252 ? room - 3 : 252;
        if (room - 3 - body == 1 || room - 3 - body == 2) body -= 3;
        object = object + record(0x06, Bytes(body, 0x11));
    }
    return object;
}

// Runs an orvex mode in `folder` as the current folder, as a user would.
inline int in_folder(const std::filesystem::path& folder, const std::function<int()>& run)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const int status = run();
    std::filesystem::current_path(before);
    return status;
}
