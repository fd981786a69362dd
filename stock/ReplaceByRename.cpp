#include "ReplaceByRename.h"

#include "OpenFile.h"
#include "PathNames.h"
#include "TemporaryFile.h"

#include <cerrno>
#include <fcntl.h>

namespace {

bool leavesNoRoomBeside(const StockIoError& error) {
    switch (error.systemError()) {
    case EACCES:
    case EPERM:
    case ENOSPC:
    case EDQUOT:
        return true;
    default:
        return false;
    }
}

// Makes the rename itself durable. Once the rename is done the save has succeeded, so a
// directory we may write but not read (mode 0300) only goes without the flush.
void syncDirectory(FileSystem& fileSystem, const std::string& directory) {
    std::optional<OpenFile> listing;
    try {
        listing.emplace(fileSystem, directory.empty() ? "." : directory, O_RDONLY | O_DIRECTORY);
    } catch (const StockIoError& error) {
        if (error.systemError() == EACCES)
            return;
        throw;
    }
    // Some file systems cannot sync a directory at all; the rename is then as durable as it gets.
    if (fileSystem.fsync(listing->fd()) != 0 && errno != EINVAL && errno != ENOTSUP)
        throwSystemError();
    listing->close();
}

} // namespace

std::optional<StockIoError> replaceByRename(FileSystem& fileSystem, const std::string& target,
                                            std::span<const unsigned char> bytes,
                                            std::optional<mode_t> permissions) {
    std::optional<TemporaryFile> temporary;
    try {
        temporary.emplace(fileSystem, target);
        if (permissions && fileSystem.fchmod(temporary->file().fd(), *permissions) != 0)
            throwSystemError();
        temporary->file().writeAll(bytes);
        temporary->file().sync();
    } catch (const StockIoError& error) {
        if (leavesNoRoomBeside(error))
            return error;
        throw;
    }
    temporary->renameTo(target);
    temporary->file().close();
    syncDirectory(fileSystem, directoryOf(target));
    return std::nullopt;
}
