#pragma once

#include "FileSystem.h"

#include <set>

// Passes every call to the system, but asks beforeStep() first: a step for which it returns
// false fails with -1 and whatever errno it set. It also keeps the descriptors it handed out,
// to show that none stays open.
class SteppedFileSystem : public FileSystem {
  public:
    const std::set<int>& openDescriptors() const { return m_open; }

    int open(const char* path, int flags, mode_t mode) override;
    int close(int fd) override;
    ssize_t read(int fd, void* buffer, size_t size) override;
    ssize_t write(int fd, const void* buffer, size_t size) override;
    int fstat(int fd, struct stat* info) override;
    int stat(const char* path, struct stat* info) override;
    int lstat(const char* path, struct stat* info) override;
    ssize_t readlink(const char* path, char* buffer, size_t size) override;
    int fsync(int fd) override;
    int ftruncate(int fd, off_t length) override;
    int fchmod(int fd, mode_t mode) override;
    int flock(int fd, int operation) override;
    int rename(const char* from, const char* to) override;
    int unlink(const char* path) override;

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
