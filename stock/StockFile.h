#pragma once

#include "StockState.h"

class FileSystem;

inline constexpr const char* stockFileName = "daten.dat";

// Fills the state from "daten.dat" in the current directory, creating an empty file when there
// is none. Throws StockIoError; fields read before a failure keep their new values.
void LoadStock(StockState& state);
void LoadStock(StockState& state, FileSystem& fileSystem);

// Writes the two numbers to "daten.dat", as careful editors save: a plain file of the user's
// own is replaced by a new one renamed over it, so it holds the old numbers or the new ones
// whatever happens; a file that must stay the same file (linked, shared, someone else's, not a
// regular file), or one beside which no new file fits, is rewritten in place, never cut before
// the new bytes are written. Stale temporary files of earlier, interrupted saves are removed.
// Throws StockIoError.
void SaveStock(const StockState& state);
void SaveStock(const StockState& state, FileSystem& fileSystem);
