#pragma once

#include "FileSystem.h"
#include "StockIoError.h"

#include <optional>
#include <span>
#include <string>

// Writes the bytes to a new file beside the target, flushes it and renames it over the target,
// so that the target holds its old contents or the new ones, whatever happens. The new file
// takes the given permission bits, or 0666 less the umask. Returns the error, with nothing
// changed, when no new file can be written beside the target (the directory is closed to us,
// or the disk has no room for a second copy); throws StockIoError for any other failed step.
std::optional<StockIoError> replaceByRename(FileSystem& fileSystem, const std::string& target,
                                            std::span<const unsigned char> bytes,
                                            std::optional<mode_t> permissions);
