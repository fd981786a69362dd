/*
 * Implements the FileSystem interface on the running system by passing calls on to the kernel or
 * the C library. Failure is reported as -1 with the reason in errno, so callers can turn any of
 * them into an error the same way; fadvise and listDirectory need extra steps to keep to that.
 * Nothing is retried here: an interrupted write comes back as EINTR, and the caller decides. The
 * one object has no fields, so threads share no state through it.
 */
#include "carefulsave/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

class PosixFileSystem final : public FileSystem {
  public:
    int open(const char* path, int flags, mode_t mode) override {
        return ::open(path, flags, mode);
    }
    int openat(int folder, const char* path, int flags, mode_t mode) override {
        return ::openat(folder, path, flags, mode);
    }
    int close(int fd) override { return ::close(fd); }
    ssize_t read(int fd, void* buffer, size_t size) override { return ::read(fd, buffer, size); }
    ssize_t write(int fd, const void* buffer, size_t size) override {
        return ::write(fd, buffer, size);
    }
    int fstat(int fd, struct stat* info) override { return ::fstat(fd, info); }
    int stat(const char* path, struct stat* info) override { return ::stat(path, info); }
    int lstat(const char* path, struct stat* info) override { return ::lstat(path, info); }
    int fstatat(int folder, const char* path, struct stat* info, int flags) override {
        return ::fstatat(folder, path, info, flags);
    }
    ssize_t readlinkat(int folder, const char* path, char* text, size_t size) override {
        return ::readlinkat(folder, path, text, size);
    }
    off_t lseek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
    int fadvise(int fd, off_t offset, off_t length, int advice) override {
        // posix_fadvise returns the error number itself and does not set errno. A returned EBADF,
        // for example, becomes errno = EBADF and a result of -1.
        const int error = ::posix_fadvise(fd, offset, length, advice);
        if (error == 0)
            return 0;
        errno = error;
        return -1;
    }
    int fallocate(int fd, int mode, off_t offset, off_t length) override {
        return ::fallocate(fd, mode, offset, length);
    }
    int fsync(int fd) override { return ::fsync(fd); }
    int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
    int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
    ssize_t flistxattr(int fd, char* names, size_t size) override {
        return ::flistxattr(fd, names, size);
    }
    int getInodeFlags(int fd, int* flags) override { return ::ioctl(fd, FS_IOC_GETFLAGS, flags); }
    int flock(int fd, int operation) override { return ::flock(fd, operation); }
    int fcntlLock(int fd, int command, struct flock* range) override {
        return ::fcntl(fd, command, range);
    }
    int rename(const char* from, const char* to) override { return std::rename(from, to); }
    int unlink(const char* path) override { return ::unlink(path); }

    // The names are cleared once the directory is open, so a failed open leaves the caller's list
    // as it was, while a failure during reading leaves the names found so far.
    int listDirectory(const char* path, std::vector<std::string>& names) override {
        DIR* listing = ::opendir(path);
        if (listing == nullptr)
            return -1;
        names.clear();
        // readdir returns null both at the end and on an error; errno, zeroed beforehand, tells
        // the two apart.
        errno = 0;
        while (const dirent* entry = ::readdir(listing)) {
            // Copied at once, since the next readdir may overwrite the entry.
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        // Kept across closedir, which may change errno itself.
        const int readError = errno;
        ::closedir(listing);
        errno = readError;
        return readError == 0 ? 0 : -1;
    }
};

} // namespace

// The object is made on the first call, and just once even if several threads make that call
// together.
FileSystem& systemFileSystem() {
    // Never destroyed: a save still hanging in the kernel when the program ends goes on using it
    // on its own thread until the process is gone.
    static PosixFileSystem& fileSystem = *new PosixFileSystem;
    return fileSystem;
}
