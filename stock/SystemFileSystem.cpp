/*
 * Passes each file operation straight to the system, so that callers can be handed another
 * FileSystem instead. Results and errno reach the caller untouched: nothing is retried or thrown
 * here, and interrupted calls or short reads and writes are the caller's to handle. The single
 * object holds no state.
 */
#include "FileSystem.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class PosixFileSystem final : public FileSystem {
  public:
    int open(const char* path, int flags, mode_t mode) override {
        return ::open(path, flags, mode);
    }
    int close(int fd) override { return ::close(fd); }
    ssize_t read(int fd, void* buffer, size_t size) override { return ::read(fd, buffer, size); }
    ssize_t write(int fd, const void* buffer, size_t size) override {
        return ::write(fd, buffer, size);
    }
    int fstat(int fd, struct stat* info) override { return ::fstat(fd, info); }
    int stat(const char* path, struct stat* info) override { return ::stat(path, info); }
    int lstat(const char* path, struct stat* info) override { return ::lstat(path, info); }
    // The system adds no closing null and cuts a longer target without an error, so the returned
    // length counts.
    ssize_t readlink(const char* path, char* buffer, size_t size) override {
        return ::readlink(path, buffer, size);
    }
    int fsync(int fd) override { return ::fsync(fd); }
    int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
    int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int flock(int fd, int operation) override { return ::flock(fd, operation); }
    // Replaces an existing target in one step, on the same file system only.
    int rename(const char* from, const char* to) override { return std::rename(from, to); }
    int unlink(const char* path) override { return ::unlink(path); }
};

} // namespace

FileSystem& systemFileSystem() {
    static PosixFileSystem fileSystem;
    return fileSystem;
}
