#include "StockFile.h"

#include "FileSystem.h"
#include "OpenFile.h"
#include "SavePolicy.h"
#include "StockFormat.h"
#include "StockIoError.h"

#include <cerrno>
#include <fcntl.h>

namespace {

double readRecord(FileSystem& fileSystem, int fd) {
    StockRecord record{};
    std::size_t done = 0;
    while (done < record.size()) {
        const ssize_t got = fileSystem.read(fd, record.data() + done, record.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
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
    struct stat info {};
    if (fileSystem.stat(stockFileName, &info) != 0) {
        if (errno != ENOENT)
            throwSystemError();
        OpenFile(fileSystem, stockFileName, O_WRONLY | O_CREAT | O_NOCTTY, 0666).close();
    }

    // Opened for writing too, so that a file the program could not save later already fails now.
    OpenFile file(fileSystem, stockFileName, O_RDWR | O_NOCTTY);
    info = file.status();
    const auto records = info.st_size / static_cast<off_t>(stockRecordBytes);
    if (records < 1) {
        state.BottleCount = 0;
        state.FullCount = 0;
    } else {
        state.BottleCount = readRecord(fileSystem, file.fd());
        state.FullCount = readRecord(fileSystem, file.fd());
    }
    file.close();
}

void SaveStock(const StockState& state, FileSystem& fileSystem) {
    saveCarefully(fileSystem, stockFileName, encodeStock(state));
}

void LoadStock(StockState& state) {
    LoadStock(state, systemFileSystem());
}

void SaveStock(const StockState& state) {
    SaveStock(state, systemFileSystem());
}
