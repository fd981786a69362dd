#pragma once

#include "stock/StockState.h"

class FileSystem;
class OpenFile;

inline constexpr const char* stockFileName = "daten.dat";

// Fills the state from "daten.dat" in the current directory, creating an empty file when there
// is none. Throws StockIoError; fields read before a failure keep their new values.
void LoadStock(StockState& state);
void LoadStock(StockState& state, FileSystem& fileSystem);
// Makes "daten.dat" empty where there is none, through the link rules of openByName; a file of
// that name is left as it is. Throws FileError.
void createStockFile(FileSystem& fileSystem);
// The reading part of LoadStock, on a stock file opened at its start, for the document's jobs:
// throws FileError as the file system fails, StockIoError for a file cut short.
void readStock(FileSystem& fileSystem, const OpenFile& file, StockState& state);

// Writes the two numbers to "daten.dat" as careful editors save (see saveCarefully): the file
// holds the old numbers or the new ones whatever happens, and keeps its links, owner, group,
// mode, ACL and attributes. Throws StockIoError.
void SaveStock(const StockState& state);
void SaveStock(const StockState& state, FileSystem& fileSystem);
