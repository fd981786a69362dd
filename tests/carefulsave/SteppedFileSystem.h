#pragma once

#include "carefulsave/FileSystem.h"

#include <set>

// Passes every call to the system, but asks beforeStep() first: a step for which it returns
// false fails with -1 and whatever errno it set. It also keeps the descriptors it handed out,
// to show that none stays open.
class SteppedFileSystem : public FileSystem {
  public:
    const std::set<int>& openDescriptors() const { return m_open; }

    int open(const char* path, int flags, mode_t mode) override;
    int openat(int folder, const char* path, int flags, mode_t mode) override;
    int close(int fd) override;
    ssize_t read(int fd, void* buffer, size_t size) override;
    ssize_t write(int fd, const void* buffer, size_t size) override;
    int fstat(int fd, struct stat* info) override;
    int stat(const char* path, struct stat* info) override;
    int lstat(const char* path, struct stat* info) override;
    int fstatat(int folder, const char* path, struct stat* info, int flags) override;
    ssize_t readlinkat(int folder, const char* path, char* text, size_t size) override;
    off_t lseek(int fd, off_t offset, int whence) override;
    int fadvise(int fd, off_t offset, off_t length, int advice) override;
    int fallocate(int fd, int mode, off_t offset, off_t length) override;
    int fsync(int fd) override;
    int ftruncate(int fd, off_t length) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t owner, gid_t group) override;
    ssize_t flistxattr(int fd, char* names, size_t size) override;
    int getInodeFlags(int fd, int* flags) override;
    int flock(int fd, int operation) override;
    int fcntlLock(int fd, int command, struct flock* range) override;
    int rename(const char* from, const char* to) override;
    int unlink(const char* path) override;
    int listDirectory(const char* path, std::vector<std::string>& names) override;

  protected:
    virtual bool beforeStep() { return true; }
    FileSystem& m_system = systemFileSystem();

  private:
    std::set<int> m_open;
};

// Makes call number failAt fail with the given errno.
class FaultyFileSystem final : public SteppedFileSystem {
  public:
    explicit FaultyFileSystem(int failAt, int error) : m_failAt(failAt), m_error(error) {}
    bool injected() const { return m_injected; }

  private:
    bool beforeStep() override;

    int m_failAt;
    int m_error;
    int m_calls = 0;
    bool m_injected = false;
};

// Fails every step with the given errno while broken, as a disk that has gone away and comes back.
class SwitchedFileSystem final : public SteppedFileSystem {
  public:
    void breakWith(int error) { m_error = error; }
    void repair() { m_error = 0; }

  private:
    bool beforeStep() override;

    int m_error = 0;
};

// Counts how often a directory is read, to show when saves tidy up.
class ListingCounter final : public SteppedFileSystem {
  public:
    int listDirectory(const char* path, std::vector<std::string>& names) override;
    int listings = 0;
};
