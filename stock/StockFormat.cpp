/*
 * Turns the two stock numbers into 16 bytes, and one 8-byte record back into a number, by
 * shifting, so the host's byte order has no effect.
 */
#include "StockFormat.h"

#include <bit>
#include <cstdint>

namespace {

void encodeRecord(double value, std::span<unsigned char, stockRecordBytes> record) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // Lowest byte first: 1.0 has the bits 0x3FF0000000000000, so record[6] becomes 0xF0 and
    // record[7] 0x3F.
    for (std::size_t i = 0; i < stockRecordBytes; ++i)
        record[i] = static_cast<unsigned char>(bits >> (8 * i));
}

} // namespace

StockBytes encodeStock(const StockState& state) {
    StockBytes bytes{};
    const std::span<unsigned char, stockFileBytes> all(bytes);
    encodeRecord(state.BottleCount, all.first<stockRecordBytes>());
    encodeRecord(state.FullCount, all.last<stockRecordBytes>());
    return bytes;
}

double decodeRecord(const StockRecord& record) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < stockRecordBytes; ++i)
        bits |= std::uint64_t{record[i]} << (8 * i);
    return std::bit_cast<double>(bits);
}
