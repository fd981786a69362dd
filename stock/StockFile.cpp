#include "StockFile.h"

#include "FileSystem.h"
#include "OpenFile.h"
#include "PathNames.h"
#include "ReplaceByRename.h"
#include "RewriteInPlace.h"
#include "StockIoError.h"
#include "TemporaryFile.h"

#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t recordSizeBytes = sizeof(double);
constexpr int maxLinkDepth = 40;

using StockBytes = std::array<unsigned char, 2 * recordSizeBytes>;

double readRecord(FileSystem& fileSystem, int fd) {
    unsigned char bytes[recordSizeBytes];
    std::size_t done = 0;
    while (done < recordSizeBytes) {
        const ssize_t got = fileSystem.read(fd, bytes + done, recordSizeBytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwSystemError();
        if (got == 0)
            throw readBeyondEndError();
        done += static_cast<std::size_t>(got);
    }
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < recordSizeBytes; ++i)
        bits |= std::uint64_t{bytes[i]} << (8 * i);
    return std::bit_cast<double>(bits);
}

StockBytes encodeState(const StockState& state) {
    StockBytes bytes{};
    const std::uint64_t records[] = {std::bit_cast<std::uint64_t>(state.BottleCount),
                                     std::bit_cast<std::uint64_t>(state.FullCount)};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] =
            static_cast<unsigned char>(records[i / recordSizeBytes] >> (8 * (i % recordSizeBytes)));
    return bytes;
}

// Follows "daten.dat" through any symbolic links, so that saving replaces the link's target
// and the link stays a link.
std::string resolveLinks(FileSystem& fileSystem, std::string path) {
    for (int depth = 0; depth < maxLinkDepth; ++depth) {
        struct stat info {};
        if (fileSystem.lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return path;
            throwSystemError();
        }
        if (!S_ISLNK(info.st_mode))
            return path;

        char target[PATH_MAX];
        const ssize_t length = fileSystem.readlink(path.c_str(), target, sizeof target);
        if (length < 0)
            throwSystemError();
        if (static_cast<std::size_t>(length) == sizeof target)
            throw errorFromErrno(ENAMETOOLONG);
        std::string next(target, static_cast<std::size_t>(length));
        path = next.starts_with('/') ? next : directoryOf(path) + next;
    }
    throw errorFromErrno(ELOOP);
}

// Opening for writing, never creating, proves that the file may be written: a read-only file
// or a directory of that name fails here as it always has. A pipe with no reader fails at once
// instead of blocking. Returns nothing when there is no file.
std::optional<OpenFile> openExisting(FileSystem& fileSystem, const std::string& path) {
    try {
        return OpenFile(fileSystem, path, O_WRONLY | O_NONBLOCK | O_NOCTTY);
    } catch (const StockIoError& error) {
        if (error.systemError() == ENOENT)
            return std::nullopt;
        throw;
    }
}

// A file that renaming a new one over it would not change in any other way: a regular file,
// known by this one name only, and the running user's own.
bool mayBeReplaced(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

void writeStockFile(FileSystem& fileSystem, const std::string& target, const StockBytes& bytes) {
    std::optional<OpenFile> existing = openExisting(fileSystem, target);
    if (!existing) {
        // Deleted while the program ran: it comes back as a new file.
        if (const auto refused = replaceByRename(fileSystem, target, bytes, std::nullopt))
            throw *refused;
        return;
    }
    const struct stat info = existing->status();
    if (!mayBeReplaced(info)) {
        rewriteInPlace(*existing, bytes);
        return;
    }
    existing->close();
    const auto refused = replaceByRename(fileSystem, target, bytes, info.st_mode & 07777);
    if (!refused)
        return;
    // No new file fits beside it, but the file itself still has room for its own bytes.
    OpenFile file(fileSystem, target, O_WRONLY | O_NOCTTY);
    rewriteInPlace(file, bytes);
}

} // namespace

void LoadStock(StockState& state, FileSystem& fileSystem) {
    struct stat info {};
    if (fileSystem.stat(stockFileName, &info) != 0) {
        if (errno != ENOENT)
            throwSystemError();
        OpenFile(fileSystem, stockFileName, O_WRONLY | O_CREAT | O_NOCTTY, 0666).close();
    }

    OpenFile file(fileSystem, stockFileName, O_RDWR | O_NOCTTY);
    info = file.status();
    const auto records = info.st_size / static_cast<off_t>(recordSizeBytes);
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
    const std::string target = resolveLinks(fileSystem, stockFileName);
    writeStockFile(fileSystem, target, encodeState(state));
    removeStaleTemporaryFiles(target);
}

void LoadStock(StockState& state) {
    LoadStock(state, systemFileSystem());
}

void SaveStock(const StockState& state) {
    SaveStock(state, systemFileSystem());
}
