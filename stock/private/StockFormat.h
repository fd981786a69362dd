#pragma once

#include "stock/StockState.h"

#include <array>
#include <cstddef>
#include <span>

// The stock file's format: no header, fixed 8-byte records, each an IEEE 754 double in
// little-endian byte order. The first record is BottleCount, the second FullCount; a file
// written by the program holds exactly these two.
inline constexpr std::size_t stockRecordBytes = 8;
inline constexpr std::size_t stockFileBytes = 2 * stockRecordBytes;

using StockRecord = std::array<unsigned char, stockRecordBytes>;
using StockBytes = std::array<unsigned char, stockFileBytes>;

StockBytes encodeStock(const StockState& state);
double decodeRecord(const StockRecord& record);
