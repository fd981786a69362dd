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

constexpr std::size_t RecordSize = sizeof(double);
constexpr int MaxLinkDepth = 40;

using StockBytes = std::array<unsigned char, 2 * RecordSize>;

double ReadRecord(FileSystem& fileSystem, int fd) {
    unsigned char bytes[RecordSize];
    std::size_t done = 0;
    while (done < RecordSize) {
        const ssize_t got = fileSystem.read(fd, bytes + done, RecordSize - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ThrowSystemError();
        if (got == 0)
            throw ReadBeyondEndError();
        done += static_cast<std::size_t>(got);
    }
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < RecordSize; ++i)
        bits |= std::uint64_t{bytes[i]} << (8 * i);
    return std::bit_cast<double>(bits);
}

StockBytes Encode(const StockState& state) {
    StockBytes bytes{};
    const std::uint64_t records[] = {std::bit_cast<std::uint64_t>(state.BottleCount),
                                     std::bit_cast<std::uint64_t>(state.FullCount)};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(records[i / RecordSize] >> (8 * (i % RecordSize)));
    return bytes;
}

// Follows "daten.dat" through any symbolic links, so that saving replaces the link's target
// and the link stays a link.
std::string ResolveLinks(FileSystem& fileSystem, std::string path) {
    for (int depth = 0; depth < MaxLinkDepth; ++depth) {
        struct stat info {};
        if (fileSystem.lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return path;
            ThrowSystemError();
        }
        if (!S_ISLNK(info.st_mode))
            return path;

        char target[PATH_MAX];
        const ssize_t length = fileSystem.readlink(path.c_str(), target, sizeof target);
        if (length < 0)
            ThrowSystemError();
        if (static_cast<std::size_t>(length) == sizeof target)
            throw ErrorFromErrno(ENAMETOOLONG);
        std::string next(target, static_cast<std::size_t>(length));
        path = next.starts_with('/') ? next : DirectoryOf(path) + next;
    }
    throw ErrorFromErrno(ELOOP);
}

// Opening for writing, never creating, proves that the file may be written: a read-only file
// or a directory of that name fails here as it always has. A pipe with no reader fails at once
// instead of blocking. Returns nothing when there is no file.
std::optional<OpenFile> OpenExisting(FileSystem& fileSystem, const std::string& path) {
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
bool MayBeReplaced(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

void WriteStockFile(FileSystem& fileSystem, const std::string& target, const StockBytes& bytes) {
    std::optional<OpenFile> existing = OpenExisting(fileSystem, target);
    if (!existing) {
        // Deleted while the program ran: it comes back as a new file.
        if (const auto refused = ReplaceByRename(fileSystem, target, bytes, std::nullopt))
            throw *refused;
        return;
    }
    const struct stat info = existing->status();
    if (!MayBeReplaced(info)) {
        RewriteInPlace(*existing, bytes);
        return;
    }
    existing->close();
    const auto refused = ReplaceByRename(fileSystem, target, bytes, info.st_mode & 07777);
    if (!refused)
        return;
    // No new file fits beside it, but the file itself still has room for its own bytes.
    OpenFile file(fileSystem, target, O_WRONLY | O_NOCTTY);
    RewriteInPlace(file, bytes);
}

} // namespace

void LoadStock(StockState& state, FileSystem& fileSystem) {
    struct stat info {};
    if (fileSystem.stat(StockFileName, &info) != 0) {
        if (errno != ENOENT)
            ThrowSystemError();
        OpenFile(fileSystem, StockFileName, O_WRONLY | O_CREAT | O_NOCTTY, 0666).close();
    }

    OpenFile file(fileSystem, StockFileName, O_RDWR | O_NOCTTY);
    info = file.status();
    const auto records = info.st_size / static_cast<off_t>(RecordSize);
    if (records < 1) {
        state.BottleCount = 0;
        state.FullCount = 0;
    } else {
        state.BottleCount = ReadRecord(fileSystem, file.fd());
        state.FullCount = ReadRecord(fileSystem, file.fd());
    }
    file.close();
}

void SaveStock(const StockState& state, FileSystem& fileSystem) {
    const std::string target = ResolveLinks(fileSystem, StockFileName);
    WriteStockFile(fileSystem, target, Encode(state));
    RemoveStaleTemporaryFiles(target);
}

void LoadStock(StockState& state) {
    LoadStock(state, SystemFileSystem());
}

void SaveStock(const StockState& state) {
    SaveStock(state, SystemFileSystem());
}
