#pragma once

#include "OpenFile.h"

#include <span>

// Writes the bytes over the start of an open file, flushes them, and only then cuts a regular
// file to their length: for a file that must stay the same file (linked, shared, someone
// else's, or not a regular file at all). Throws FileError.
void rewriteInPlace(OpenFile& file, std::span<const unsigned char> bytes);
