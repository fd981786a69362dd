/*
 * Puts a hook, beforeStep(), in the path of each file operation: when it returns false, the caller
 * gets -1 and the errno the hook set. Apart from close, a refused operation never reaches the
 * system. FaultyFileSystem's hook counts these steps across all operations and refuses one of
 * them.
 */
#include "SteppedFileSystem.h"

#include <cerrno>

int SteppedFileSystem::open(const char* path, int flags, mode_t mode) {
    if (!beforeStep())
        return -1;
    const int fd = system_.open(path, flags, mode);
    if (fd >= 0)
        open_.insert(fd);
    return fd;
}

// The real close runs before the hook, so an injected failure reports -1 without leaking the
// descriptor. The caller must not close it again.
int SteppedFileSystem::close(int fd) {
    // A failed close still releases the descriptor on Linux.
    open_.erase(fd);
    const int result = system_.close(fd);
    return beforeStep() ? result : -1;
}

ssize_t SteppedFileSystem::read(int fd, void* buffer, size_t size) {
    return beforeStep() ? system_.read(fd, buffer, size) : -1;
}

ssize_t SteppedFileSystem::write(int fd, const void* buffer, size_t size) {
    return beforeStep() ? system_.write(fd, buffer, size) : -1;
}

int SteppedFileSystem::fstat(int fd, struct stat* info) {
    return beforeStep() ? system_.fstat(fd, info) : -1;
}

int SteppedFileSystem::stat(const char* path, struct stat* info) {
    return beforeStep() ? system_.stat(path, info) : -1;
}

int SteppedFileSystem::lstat(const char* path, struct stat* info) {
    return beforeStep() ? system_.lstat(path, info) : -1;
}

ssize_t SteppedFileSystem::readlink(const char* path, char* buffer, size_t size) {
    return beforeStep() ? system_.readlink(path, buffer, size) : -1;
}

int SteppedFileSystem::fsync(int fd) {
    return beforeStep() ? system_.fsync(fd) : -1;
}

int SteppedFileSystem::ftruncate(int fd, off_t length) {
    return beforeStep() ? system_.ftruncate(fd, length) : -1;
}

int SteppedFileSystem::fchmod(int fd, mode_t mode) {
    return beforeStep() ? system_.fchmod(fd, mode) : -1;
}

int SteppedFileSystem::flock(int fd, int operation) {
    return beforeStep() ? system_.flock(fd, operation) : -1;
}

int SteppedFileSystem::rename(const char* from, const char* to) {
    return beforeStep() ? system_.rename(from, to) : -1;
}

int SteppedFileSystem::unlink(const char* path) {
    return beforeStep() ? system_.unlink(path) : -1;
}

bool FaultyFileSystem::beforeStep() {
    // Counting starts at 1: with failAt_ 3, calls 1 and 2 pass, the third fails and the fourth
    // passes again, so cleanup after the failure reaches the system.
    if (++calls_ != failAt_)
        return true;
    injected_ = true;
    errno = error_;
    return false;
}
