#pragma once

#include "carefulsave/FileSystem.h"

#include <cerrno>
#include <cstddef>
#include <span>
#include <string>
#include <sys/stat.h>

// Throws the FileError for the system call that has just failed, from errno.
[[noreturn]] void throwSystemError();

// An open descriptor that is closed on every way out. close() reports a failed close; the
// destructor only runs when an error is already on its way.
class OpenFile {
  public:
    // Throws FileError when the file cannot be opened.
    OpenFile(FileSystem& fileSystem, const std::string& path, int flags, mode_t mode = 0);
    // The same, relative to an open folder.
    OpenFile(FileSystem& fileSystem, int folder, const std::string& path, int flags,
             mode_t mode = 0);
    OpenFile(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();

    int fd() const { return m_fd; }
    struct stat status() const;
    // Writes every byte at the current offset; a write that stores nothing is "Disk full".
    void writeAll(std::span<const unsigned char> bytes);
    void seekToStart();
    void sync();
    void truncate(off_t length);
    void close();

  private:
    FileSystem& m_fileSystem;
    int m_fd;
};
