/*
 * Reads and writes the stock file, which holds BottleCount and then FullCount, one record each.
 * Loading makes an absent file, takes the read lock and only then reads; saving encodes both
 * numbers and leaves the writing to saveCarefully.
 */
#include "stock/StockFile.h"

#include "carefulsave/FileSystem.h"
#include "carefulsave/OpenByName.h"
#include "carefulsave/OpenFile.h"
#include "carefulsave/SavePolicy.h"
#include "StockFileLock.h"
#include "StockFormat.h"
#include "stock/StockIoError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

double readRecord(FileSystem& fileSystem, int fd) {
    StockRecord record{};
    std::size_t done = 0;
    // A read may return only part of a record, so the loop asks for the rest. The file offset
    // moves on, so the second call gets the second record.
    while (done < record.size()) {
        const ssize_t got =
            TEMP_FAILURE_RETRY(fileSystem.read(fd, record.data() + done, record.size() - done));
        if (got < 0)
            throwSystemError();
        if (got == 0)
            throw readBeyondEndError();
        done += static_cast<std::size_t>(got);
    }
    return decodeRecord(record);
}

} // namespace

void LoadStock(StockState& state, FileSystem& fileSystem) {
    atStockEdge([&] {
        struct stat info {};
        if (fileSystem.stat(stockFileName, &info) != 0) {
            if (errno != ENOENT)
                throwSystemError();
            createStockFile(fileSystem);
        }

        // Locked, so that another copy's save is not read half-way.
        LockedFile locked = lockStockFile(fileSystem, LockPurpose::read);
        readStock(fileSystem, locked.file(), state);
        locked.file().close();
    });
}

void createStockFile(FileSystem& fileSystem) {
    // Neither O_EXCL nor O_TRUNC: a file another copy has made and filled in the meantime keeps
    // its contents.
    openByName(fileSystem, stockFileName, O_WRONLY | O_CREAT | O_NOCTTY, 0666).close();
}

void readStock(FileSystem& fileSystem, const OpenFile& file, StockState& state) {
    // Whole records only. Less than one reads as an empty stock; exactly one sets BottleCount, and
    // the second read then throws.
    const auto records = file.status().st_size / static_cast<off_t>(stockRecordBytes);
    if (records < 1) {
        state.BottleCount = 0;
        state.FullCount = 0;
    } else {
        state.BottleCount = readRecord(fileSystem, file.fd());
        state.FullCount = readRecord(fileSystem, file.fd());
    }
}

void SaveStock(const StockState& state, FileSystem& fileSystem) {
    atStockEdge([&] { saveCarefully(fileSystem, stockFileName, encodeStock(state)); });
}

void LoadStock(StockState& state) {
    LoadStock(state, systemFileSystem());
}

void SaveStock(const StockState& state) {
    SaveStock(state, systemFileSystem());
}
