#include "carefulsave/SavePolicy.h"

#include "carefulsave/FileError.h"
#include "carefulsave/FileIdentity.h"
#include "carefulsave/OpenByName.h"
#include "carefulsave/OpenFile.h"
#include "RewriteInPlace.h"
#include "TemporaryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

enum class Replaced { yes, no };

// Errors that say that no new file can be made or filled beside the old one, while the old one
// itself may still take its own bytes.
bool leavesNoRoomBeside(const FileError& error) {
    switch (error.systemError()) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
        return true;
    default:
        return false;
    }
}

// Errors of a rename over a name that cannot be replaced: a file mounted onto it, or another
// file system behind it.
bool cannotBeRenamedOver(const FileError& error) {
    return error.systemError() == EBUSY || error.systemError() == EXDEV;
}

// Whether a new file could take the place of the opened one under its name without anyone
// noticing more than the new bytes. The group, the mode, the attributes and the inode flags are
// compared once the new file exists.
bool mayBeReplaced(FileSystem& fileSystem, const std::string& name, const struct stat& opened) {
    if (!S_ISREG(opened.st_mode) || opened.st_nlink != 1 || opened.st_uid != ::geteuid())
        return false;
    // Reached through a link, or no longer the file behind the name: the name is not ours to
    // put another file under.
    struct stat named {};
    if (fileSystem.lstat(name.c_str(), &named) != 0)
        throwSystemError();
    return S_ISREG(named.st_mode) && sameFile(named, opened);
}

// Makes the rename itself durable. Once the rename is done the save has succeeded, so a
// directory we may write but not read (mode 0300) only goes without the flush.
void syncDirectory(FileSystem& fileSystem) {
    std::optional<OpenFile> listing;
    try {
        listing.emplace(fileSystem, ".", O_RDONLY | O_DIRECTORY);
    } catch (const FileError& error) {
        if (error.systemError() == EACCES)
            return;
        throw;
    }
    // Some file systems cannot sync a directory at all; the rename is then as durable as it gets.
    if (fileSystem.fsync(listing->fd()) != 0 && !notSupportedHere(errno))
        throwSystemError();
    listing->close();
}

void fillAndRename(TemporaryFile& replacement, const std::string& name,
                   std::span<const unsigned char> bytes, SaveProgress& progress) {
    replacement.file().writeAll(bytes);
    replacement.file().sync();
    replacement.renameTo(name);
    progress.written = true;
}

// Once the rename is done, the old file is gone from the name: nothing may fall back to it.
void finishRename(FileSystem& fileSystem, TemporaryFile& replacement) {
    replacement.file().close();
    syncDirectory(fileSystem);
}

void createAnew(FileSystem& fileSystem, const std::string& name,
                std::span<const unsigned char> bytes, SaveProgress& progress) {
    TemporaryFile replacement(fileSystem, name, 0666);
    fillAndRename(replacement, name, bytes, progress);
    finishRename(fileSystem, replacement);
}

Replaced tryReplace(FileSystem& fileSystem, const std::string& name, const OpenFile& existing,
                    const struct stat& opened, std::span<const unsigned char> bytes,
                    SaveProgress& progress) {
    std::optional<TemporaryFile> replacement;
    try {
        if (hasExtendedAttributes(fileSystem, existing.fd()))
            return Replaced::no;
        const int oldFlags = inodeFlagsOf(fileSystem, existing.fd());
        // Closed to all until it has the old file's mode.
        replacement.emplace(fileSystem, name, 0600);
        if (!replacement->takeOverIdentityOf(opened, oldFlags))
            return Replaced::no;
        fillAndRename(*replacement, name, bytes, progress);
    } catch (const FileError& error) {
        if (leavesNoRoomBeside(error) || cannotBeRenamedOver(error))
            return Replaced::no;
        throw;
    }
    finishRename(fileSystem, *replacement);
    return Replaced::yes;
}

// Opening for writing, never creating, proves that the file may be written: a read-only file
// or a directory of that name fails here. Links are followed as the kernel follows them, but in
// a folder others may write only those of the user or the folder's owner (openByName). A pipe
// with no reader fails at once instead of blocking. Returns nothing when there is no file.
std::optional<OpenFile> openExisting(FileSystem& fileSystem, const std::string& name) {
    try {
        return openByName(fileSystem, name, O_WRONLY | O_NONBLOCK | O_NOCTTY);
    } catch (const FileError& error) {
        if (error.systemError() == ENOENT)
            return std::nullopt;
        throw;
    }
}

// A link whose file has gone: the kernel makes the file where the link leads, as any other
// program writing to the name would.
bool isLink(FileSystem& fileSystem, const std::string& name) {
    struct stat named {};
    if (fileSystem.lstat(name.c_str(), &named) != 0) {
        if (errno == ENOENT)
            return false;
        throwSystemError();
    }
    return S_ISLNK(named.st_mode);
}

// However busy the other writers, a name does not change hands this often within one save.
constexpr int maxOpenTries = 100;

// The file under the name, opened for writing (made where a link leads nowhere), or nothing when
// there is none. Another program may rename a new file over the name while it is being opened:
// bytes written to the old file would be lost, so it is opened again.
std::optional<OpenFile> openUnderName(FileSystem& fileSystem, const std::string& name) {
    for (int attempt = 1;; ++attempt) {
        std::optional<OpenFile> existing = openExisting(fileSystem, name);
        if (!existing && isLink(fileSystem, name))
            existing.emplace(openByName(fileSystem, name, O_WRONLY | O_CREAT | O_NOCTTY, 0666));
        if (!existing || stillUnderName(fileSystem, name, existing->status()))
            return existing;
        if (attempt == maxOpenTries)
            throw FileError(EAGAIN);
    }
}

// Runs the save. Once it has taken effect, whatever fails after it, it has shown that saving
// works here: then what a save killed half-way in an earlier run left behind goes.
template <typename Save>
bool thenTidyUp(FileSystem& fileSystem, const std::string& name, const SaveProgress& progress,
                Save save) {
    bool saved = false;
    try {
        saved = save();
    } catch (const FileError&) {
        if (progress.written)
            removeStaleTemporaryFilesOnce(fileSystem, name);
        throw;
    }
    if (progress.written)
        removeStaleTemporaryFilesOnce(fileSystem, name);
    return saved;
}

bool saveOpened(FileSystem& fileSystem, const std::string& name, OpenFile& file,
                std::span<const unsigned char> bytes, SaveProgress& progress, InPlace inPlace) {
    const struct stat opened = file.status();
    if (!S_ISREG(opened.st_mode))
        throw NotRegularFileError();
    if (mayBeReplaced(fileSystem, name, opened) &&
        tryReplace(fileSystem, name, file, opened, bytes, progress) == Replaced::yes) {
        file.close();
        return true;
    }
    if (inPlace == InPlace::refused)
        return false;
    rewriteInPlace(file, bytes, progress);
    return true;
}

} // namespace

void saveCarefully(FileSystem& fileSystem, const std::string& name,
                   std::span<const unsigned char> bytes) {
    SaveProgress progress;
    saveCarefully(fileSystem, name, bytes, progress);
}

void saveCarefully(FileSystem& fileSystem, const std::string& name,
                   std::span<const unsigned char> bytes, SaveProgress& progress) {
    std::optional<OpenFile> existing = openUnderName(fileSystem, name);
    thenTidyUp(fileSystem, name, progress, [&] {
        if (!existing) {
            createAnew(fileSystem, name, bytes, progress);
            return true;
        }
        return saveOpened(fileSystem, name, *existing, bytes, progress, InPlace::allowed);
    });
}

bool saveThrough(FileSystem& fileSystem, const std::string& name, OpenFile& file,
                 std::span<const unsigned char> bytes, SaveProgress& progress, InPlace inPlace) {
    return thenTidyUp(fileSystem, name, progress,
                      [&] { return saveOpened(fileSystem, name, file, bytes, progress, inPlace); });
}
