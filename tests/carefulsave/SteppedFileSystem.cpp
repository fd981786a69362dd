/*
 * Puts a gate in front of real file calls, so that a test can make a chosen one fail. Each call
 * asks the virtual beforeStep(), and a refusal becomes -1 with the errno set there, without the
 * system being reached; only close() does its work regardless. Descriptors go into m_open when an
 * open succeeds and leave it at close, which lets a test check for leaks after any injected
 * failure.
 */
#include "SteppedFileSystem.h"

#include <cerrno>

int SteppedFileSystem::open(const char* path, int flags, mode_t mode) {
    if (!beforeStep())
        return -1;
    const int fd = m_system.open(path, flags, mode);
    // A failed open is not recorded: a -1 in the set would look like a descriptor left open for
    // good.
    if (fd >= 0)
        m_open.insert(fd);
    return fd;
}

int SteppedFileSystem::openat(int folder, const char* path, int flags, mode_t mode) {
    if (!beforeStep())
        return -1;
    const int fd = m_system.openat(folder, path, flags, mode);
    if (fd >= 0)
        m_open.insert(fd);
    return fd;
}

int SteppedFileSystem::close(int fd) {
    // A failed close still releases the descriptor on Linux.
    m_open.erase(fd);
    // The real close comes before the gate, so an injected failure does not leak a descriptor in
    // the test process, and the errno set by beforeStep() is not overwritten.
    const int result = m_system.close(fd);
    return beforeStep() ? result : -1;
}

ssize_t SteppedFileSystem::read(int fd, void* buffer, size_t size) {
    return beforeStep() ? m_system.read(fd, buffer, size) : -1;
}

ssize_t SteppedFileSystem::write(int fd, const void* buffer, size_t size) {
    return beforeStep() ? m_system.write(fd, buffer, size) : -1;
}

int SteppedFileSystem::fstat(int fd, struct stat* info) {
    return beforeStep() ? m_system.fstat(fd, info) : -1;
}

int SteppedFileSystem::stat(const char* path, struct stat* info) {
    return beforeStep() ? m_system.stat(path, info) : -1;
}

int SteppedFileSystem::lstat(const char* path, struct stat* info) {
    return beforeStep() ? m_system.lstat(path, info) : -1;
}

int SteppedFileSystem::fstatat(int folder, const char* path, struct stat* info, int flags) {
    return beforeStep() ? m_system.fstatat(folder, path, info, flags) : -1;
}

ssize_t SteppedFileSystem::readlinkat(int folder, const char* path, char* text, size_t size) {
    return beforeStep() ? m_system.readlinkat(folder, path, text, size) : -1;
}

off_t SteppedFileSystem::lseek(int fd, off_t offset, int whence) {
    return beforeStep() ? m_system.lseek(fd, offset, whence) : -1;
}

int SteppedFileSystem::fadvise(int fd, off_t offset, off_t length, int advice) {
    return beforeStep() ? m_system.fadvise(fd, offset, length, advice) : -1;
}

int SteppedFileSystem::fallocate(int fd, int mode, off_t offset, off_t length) {
    return beforeStep() ? m_system.fallocate(fd, mode, offset, length) : -1;
}

int SteppedFileSystem::fsync(int fd) {
    return beforeStep() ? m_system.fsync(fd) : -1;
}

int SteppedFileSystem::ftruncate(int fd, off_t length) {
    return beforeStep() ? m_system.ftruncate(fd, length) : -1;
}

int SteppedFileSystem::fchmod(int fd, mode_t mode) {
    return beforeStep() ? m_system.fchmod(fd, mode) : -1;
}

int SteppedFileSystem::fchown(int fd, uid_t owner, gid_t group) {
    return beforeStep() ? m_system.fchown(fd, owner, group) : -1;
}

ssize_t SteppedFileSystem::flistxattr(int fd, char* names, size_t size) {
    return beforeStep() ? m_system.flistxattr(fd, names, size) : -1;
}

int SteppedFileSystem::getInodeFlags(int fd, int* flags) {
    return beforeStep() ? m_system.getInodeFlags(fd, flags) : -1;
}

int SteppedFileSystem::flock(int fd, int operation) {
    return beforeStep() ? m_system.flock(fd, operation) : -1;
}

int SteppedFileSystem::fcntlLock(int fd, int command, struct flock* range) {
    return beforeStep() ? m_system.fcntlLock(fd, command, range) : -1;
}

// A refused rename leaves both names as they were.
int SteppedFileSystem::rename(const char* from, const char* to) {
    return beforeStep() ? m_system.rename(from, to) : -1;
}

int SteppedFileSystem::unlink(const char* path) {
    return beforeStep() ? m_system.unlink(path) : -1;
}

int SteppedFileSystem::listDirectory(const char* path, std::vector<std::string>& names) {
    return beforeStep() ? m_system.listDirectory(path, names) : -1;
}

bool FaultyFileSystem::beforeStep() {
    // Calls count from 1, close included: with m_failAt 3, calls 1 and 2 pass, the third fails and
    // the fourth passes again, as the count has moved on. With 0 no call is refused.
    if (++m_calls != m_failAt)
        return true;
    m_injected = true;
    errno = m_error;
    return false;
}

bool SwitchedFileSystem::beforeStep() {
    // Zero stands for a working disk; any other value is the errno of each call until repair().
    if (m_error == 0)
        return true;
    errno = m_error;
    return false;
}

int ListingCounter::listDirectory(const char* path, std::vector<std::string>& names) {
    // Counted before the call, so a listing that fails counts too.
    ++listings;
    return SteppedFileSystem::listDirectory(path, names);
}
