#pragma once

#include "StockState.h"

class FileSystem;

inline constexpr const char* StockFileName = "daten.dat";

// Fills the state from "daten.dat" in the current directory, creating an empty file when there
// is none. Throws StockIoError; fields read before a failure keep their new values.
void LoadStock(StockState& state);
void LoadStock(StockState& state, FileSystem& fileSystem);

// Replaces "daten.dat" with the two numbers. The old file stays whole until the new one is
// complete on disk. Throws StockIoError.
void SaveStock(const StockState& state);
void SaveStock(const StockState& state, FileSystem& fileSystem);
