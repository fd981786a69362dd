#include "carefulsave/OpenByName.h"

#include "carefulsave/FileError.h"
#include "carefulsave/FileIdentity.h"

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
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

// Opens the path and proves it a regular file before anyone reads or writes a byte. A socket, or
// a pipe without a reader, cannot even be opened; the error then says what is there.
OpenFile openRegular(FileSystem& fileSystem, int folder, const std::string& path, int flags,
                     mode_t mode) {
    std::optional<OpenFile> file;
    try {
        file.emplace(fileSystem, folder, path, flags, mode);
    } catch (const FileError& error) {
        struct stat there {};
        if ((error.systemError() == ENXIO || error.systemError() == ENODEV) &&
            fileSystem.fstatat(folder, path.c_str(), &there, 0) == 0 && !S_ISREG(there.st_mode))
            throw NotRegularFileError();
        throw;
    }
    if (!S_ISREG(file->status().st_mode))
        throw NotRegularFileError();
    return std::move(*file);
}

// The text of a link: of the link the descriptor holds when the path is empty.
std::string linkText(FileSystem& fileSystem, int folder, const char* path) {
    std::array<char, PATH_MAX> text{};
    const ssize_t length = fileSystem.readlinkat(folder, path, text.data(), text.size());
    if (length < 0)
        throwSystemError();
    if (static_cast<std::size_t>(length) >= text.size())
        throw FileError(ENAMETOOLONG);
    return {text.data(), static_cast<std::size_t>(length)};
}

// After the open, the name must still be the very link that was checked, with the same owner and
// the same text: a file system may give a new link the number of one just deleted, so the number
// alone proves nothing. And it must lead to the opened file, which a text that goes through the
// name itself would not.
bool stillTheLinkTo(FileSystem& fileSystem, int folder, const std::string& name,
                    const struct stat& link, const std::string& text, const OpenFile& file) {
    struct stat now {};
    struct stat target {};
    return fileSystem.fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(now.st_mode) && sameFile(now, link) && now.st_uid == link.st_uid &&
           linkText(fileSystem, folder, name.c_str()) == text &&
           fileSystem.fstatat(folder, name.c_str(), &target, 0) == 0 &&
           sameFile(target, file.status());
}

} // namespace

namespace {

// In a folder that others than the user may write (group- or world-writable, sticky or not), a
// link under the name is followed only when the user or the folder's owner made it: the kernel's
// own protected_symlinks rule, applied whatever the sysctl says and in every such folder. A link
// swapped in between the look and the open is caught as well: the link is held while its owner
// and text are read, its text is opened rather than the name, and the name must still be that
// link afterwards.
OpenFile openIn(FileSystem& fileSystem, const OpenFile& folder, const std::string& name, int flags,
                mode_t mode) {
    const struct stat folderInfo = folder.status();
    if (!othersMayWrite(folderInfo))
        return openRegular(fileSystem, folder.fd(), name, flags, mode);

    for (int attempt = 1;; ++attempt) {
        // Held open, the link the owner is checked on is the one whose text is read.
        std::optional<OpenFile> link;
        try {
            link.emplace(fileSystem, folder.fd(), name, O_PATH | O_NOFOLLOW);
        } catch (const FileError& error) {
            if (error.systemError() != ENOENT)
                throw;
        }
        struct stat linkInfo {};
        if (link)
            linkInfo = link->status();
        if (link && !S_ISLNK(linkInfo.st_mode))
            link->close();
        if (!link || !S_ISLNK(linkInfo.st_mode)) {
            // No link is followed: one swapped in since the look makes the open fail with ELOOP.
            try {
                return openRegular(fileSystem, folder.fd(), name, flags | O_NOFOLLOW, mode);
            } catch (const FileError& error) {
                if (error.systemError() != ELOOP || attempt == maxSwaps)
                    throw;
                continue;
            }
        }
        if (!madeByUserOrFolderOwner(linkInfo, folderInfo))
            throw FileError(EACCES);
        // The text read from the checked link is opened, not the name, which another may have
        // given a link of their own by now.
        const std::string text = linkText(fileSystem, link->fd(), "");
        OpenFile file = openRegular(fileSystem, folder.fd(), text, flags, mode);
        const bool same = stillTheLinkTo(fileSystem, folder.fd(), name, linkInfo, text, file);
        link->close();
        if (same)
            return file;
        if (attempt == maxSwaps)
            throw FileError(EACCES);
    }
}

} // namespace

OpenFile openByName(FileSystem& fileSystem, const std::string& name, int flags, mode_t mode) {
    OpenFile folder(fileSystem, ".", O_PATH | O_DIRECTORY);
    std::optional<OpenFile> file;
    try {
        // The open never blocks, on a pipe without a reader say.
        file.emplace(openIn(fileSystem, folder, name, flags | O_NONBLOCK, mode));
    } catch (const FileError&) {
        // A missing file is no failure to callers that then make it; a failed close is.
        folder.close();
        throw;
    }
    folder.close();
    return std::move(*file);
}
