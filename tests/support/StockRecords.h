#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <vector>

// The stock file as the tests write and expect it, spelled out here once and independently of
// the program's own encoder: each number an IEEE 754 double in little-endian byte order.
inline std::vector<unsigned char> encodeRecords(std::initializer_list<double> values) {
    std::vector<unsigned char> bytes;
    for (const double value : values) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    }
    return bytes;
}

inline void writeFileBytes(const std::filesystem::path& path,
                           const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A stock file holding these numbers: the bottles left, the 100 % mark, and any more records.
inline void writeStockRecords(const std::filesystem::path& path,
                              std::initializer_list<double> values) {
    writeFileBytes(path, encodeRecords(values));
}
