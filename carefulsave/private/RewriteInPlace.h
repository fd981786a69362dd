#pragma once

#include "carefulsave/OpenFile.h"
#include "carefulsave/SavePolicy.h"

#include <span>

// Writes the bytes over the start of an open regular file, flushes them, and only then cuts the
// file to its new length: for a file that must stay the same file (linked, shared, someone
// else's). Throws FileError.
void rewriteInPlace(OpenFile& file, std::span<const unsigned char> bytes, SaveProgress& progress);
