/*
 * Owns one file descriptor from the open in a constructor until close(), a move or the destructor,
 * and turns a failed system call into a FileError built from errno, except in the destructor,
 * which ignores the result. After close() or a move the descriptor is -1, so the object may only
 * be destroyed.
 */
#include "carefulsave/OpenFile.h"

#include "carefulsave/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

void throwSystemError() {
    throw FileError(errno);
}

OpenFile::OpenFile(FileSystem& fileSystem, const std::string& path, int flags, mode_t mode)
    : m_fileSystem(fileSystem), m_fd(fileSystem.open(path.c_str(), flags | O_CLOEXEC, mode)) {
    if (m_fd < 0)
        throwSystemError();
}

OpenFile::OpenFile(FileSystem& fileSystem, int folder, const std::string& path, int flags,
                   mode_t mode)
    : m_fileSystem(fileSystem),
      m_fd(fileSystem.openat(folder, path.c_str(), flags | O_CLOEXEC, mode)) {
    if (m_fd < 0)
        throwSystemError();
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : m_fileSystem(other.m_fileSystem), m_fd(std::exchange(other.m_fd, -1)) {}

OpenFile::~OpenFile() {
    if (m_fd >= 0)
        m_fileSystem.close(m_fd);
}

struct stat OpenFile::status() const {
    struct stat info {};
    if (m_fileSystem.fstat(m_fd, &info) != 0)
        throwSystemError();
    return info;
}

void OpenFile::writeAll(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        // A write may store less than asked: of 10 bytes it may take 4, and the next round then
        // offers the remaining 6.
        const ssize_t written =
            TEMP_FAILURE_RETRY(m_fileSystem.write(m_fd, bytes.data(), bytes.size()));
        if (written < 0)
            throwSystemError();
        if (written == 0)
            throw FileError(ENOSPC);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

void OpenFile::seekToStart() {
    if (m_fileSystem.lseek(m_fd, 0, SEEK_SET) != 0)
        throwSystemError();
}

void OpenFile::sync() {
    if (m_fileSystem.fsync(m_fd) != 0)
        throwSystemError();
}

void OpenFile::truncate(off_t length) {
    if (m_fileSystem.ftruncate(m_fd, length) != 0)
        throwSystemError();
}

void OpenFile::close() {
    // The member becomes -1 before the result is known, so after a failed close the destructor
    // does not close the same number again, which may by then belong to another file.
    if (m_fileSystem.close(std::exchange(m_fd, -1)) != 0)
        throwSystemError();
}
