#include "OpenByName.h"

#include "FileError.h"
#include "FileIdentity.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// However busy whoever swaps the name, it does not change hands this often within one open.
constexpr int maxSwaps = 100;

bool othersMayWrite(const struct stat& folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool madeByUserOrFolderOwner(const struct stat& link, const struct stat& folder) {
    return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

} // namespace

OpenFile openByName(FileSystem& fileSystem, const std::string& name, int flags, mode_t mode) {
    struct stat folder {};
    if (fileSystem.stat(".", &folder) != 0)
        throwSystemError();
    if (!othersMayWrite(folder))
        return OpenFile(fileSystem, name, flags, mode);

    for (int attempt = 1;; ++attempt) {
        struct stat named {};
        const bool isLink = fileSystem.lstat(name.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
        if (!isLink) {
            // No link is followed: one swapped in since the look makes the open fail with ELOOP.
            try {
                return OpenFile(fileSystem, name, flags | O_NOFOLLOW, mode);
            } catch (const FileError& error) {
                if (error.systemError() != ELOOP || attempt == maxSwaps)
                    throw;
                continue;
            }
        }
        if (!madeByUserOrFolderOwner(named, folder))
            throw FileError(EACCES);
        OpenFile file(fileSystem, name, flags, mode);
        // The same link must still be there, and lead to the opened file: otherwise another may
        // have been followed in between.
        struct stat after {};
        struct stat target {};
        if (fileSystem.lstat(name.c_str(), &after) == 0 && sameFile(after, named) &&
            fileSystem.stat(name.c_str(), &target) == 0 && sameFile(target, file.status()))
            return file;
        if (attempt == maxSwaps)
            throw FileError(EACCES);
    }
}
