#pragma once

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The file-system calls the careful save makes, one virtual per system call, so that tests can
// make any single step fail. Each behaves as its POSIX namesake: -1 and errno on failure.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual int openat(int folder, const char* path, int flags, mode_t mode) = 0;
    virtual int close(int fd) = 0;
    virtual ssize_t read(int fd, void* buffer, size_t size) = 0;
    virtual ssize_t write(int fd, const void* buffer, size_t size) = 0;
    virtual int fstat(int fd, struct stat* info) = 0;
    virtual int stat(const char* path, struct stat* info) = 0;
    virtual int lstat(const char* path, struct stat* info) = 0;
    virtual int fstatat(int folder, const char* path, struct stat* info, int flags) = 0;
    virtual ssize_t readlinkat(int folder, const char* path, char* text, size_t size) = 0;
    virtual off_t lseek(int fd, off_t offset, int whence) = 0;
    // posix_fadvise, but with -1 and errno on failure as every other call here.
    virtual int fadvise(int fd, off_t offset, off_t length, int advice) = 0;
    // fallocate: with FALLOC_FL_KEEP_SIZE over bytes the file already holds, it changes neither
    // its size nor its bytes.
    virtual int fallocate(int fd, int mode, off_t offset, off_t length) = 0;
    virtual int fsync(int fd) = 0;
    virtual int ftruncate(int fd, off_t length) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
    // The size of the list of extended attribute names (ACLs among them); 0 when there are none.
    virtual ssize_t flistxattr(int fd, char* names, size_t size) = 0;
    // The inode flags that chattr sets (ioctl FS_IOC_GETFLAGS).
    virtual int getInodeFlags(int fd, int* flags) = 0;
    virtual int flock(int fd, int operation) = 0;
    // fcntl with a record-lock command (F_OFD_SETLK and friends).
    virtual int fcntlLock(int fd, int command, struct flock* range) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    virtual int unlink(const char* path) = 0;
    // The names in a directory, "." and ".." left out (opendir and readdir).
    virtual int listDirectory(const char* path, std::vector<std::string>& names) = 0;
};

// The operating system itself.
FileSystem& systemFileSystem();
