/*
 * Owns one descriptor and turns failed system calls into exceptions made from errno. An fd_ of -1
 * means nothing is owned: moving from the object or calling close() leaves it so, and the
 * destructor then does nothing.
 */
#include "OpenFile.h"

#include "StockIoError.h"

#include <cerrno>
#include <fcntl.h>
#include <utility>

void ThrowSystemError() {
    throw ErrorFromErrno(errno);
}

OpenFile::OpenFile(FileSystem& fileSystem, const std::string& path, int flags, mode_t mode)
    : fileSystem_(fileSystem), fd_(fileSystem.open(path.c_str(), flags | O_CLOEXEC, mode)) {
    if (fd_ < 0)
        ThrowSystemError();
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : fileSystem_(other.fileSystem_), fd_(std::exchange(other.fd_, -1)) {}

OpenFile::~OpenFile() {
    // A failure is dropped here; call close() first to hear of it.
    if (fd_ >= 0)
        fileSystem_.close(fd_);
}

struct stat OpenFile::status() const {
    struct stat info {};
    if (fileSystem_.fstat(fd_, &info) != 0)
        ThrowSystemError();
    return info;
}

void OpenFile::writeAll(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = fileSystem_.write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            ThrowSystemError();
        if (written == 0)
            throw DiskFullError();
        // A short write goes on with the rest: 60 of 100 bytes written leaves 40.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

void OpenFile::sync() {
    if (fileSystem_.fsync(fd_) != 0)
        ThrowSystemError();
}

void OpenFile::truncate(off_t length) {
    if (fileSystem_.ftruncate(fd_, length) != 0)
        ThrowSystemError();
}

void OpenFile::close() {
    // Cleared before the result is known, so the destructor never closes the same number twice.
    if (fileSystem_.close(std::exchange(fd_, -1)) != 0)
        ThrowSystemError();
}
