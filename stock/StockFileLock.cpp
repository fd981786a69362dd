/*
 * Fixes the name and the 16-byte length of the stock file for the general lock; the rest passes
 * through.
 */
#include "StockFileLock.h"

#include "stock/StockFile.h"
#include "StockFormat.h"

LockedFile lockStockFile(FileSystem& fileSystem, LockPurpose purpose,
                         std::chrono::milliseconds waitLimit, UnderReaders underReaders) {
    return {fileSystem,  stockFileName, purpose, waitLimit, static_cast<off_t>(stockFileBytes),
            underReaders};
}
