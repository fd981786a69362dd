#pragma once

#include "carefulsave/FileSystem.h"
#include "carefulsave/LockedFile.h"

#include <chrono>

// How long a read or a change waits for another copy of the program to release the stock file.
// Its own read-change-write takes milliseconds; a copy that holds the lock longer is stopped or
// its file system hangs, and a click must not freeze the window waiting for it.
inline constexpr std::chrono::milliseconds stockLockWaitLimit{1000};

// The stock file, open and locked for one read or one read-change-write, so that copies of the
// program sharing it apply their changes one after another. Throws FileLockedError, which the
// stock's edge turns into stockLockedError(), and FileError.
LockedFile lockStockFile(FileSystem& fileSystem, LockPurpose purpose,
                         std::chrono::milliseconds waitLimit = stockLockWaitLimit,
                         UnderReaders underReaders = UnderReaders::fail);
