#pragma once

#include <stdexcept>

// A file-system step that failed, with the system's error number behind it. A write that stores
// nothing counts as ENOSPC.
class FileError : public std::runtime_error {
  public:
    explicit FileError(int systemError);
    int systemError() const noexcept { return m_systemError; }

  private:
    int m_systemError;
};

// Under the name is something other than a regular file: a pipe, a socket, a device. Nothing is
// read from it or written to it: a pipe would swallow the bytes, a device would take them
// somewhere else, and neither holds a stock.
class NotRegularFileError : public FileError {
  public:
    NotRegularFileError();
};

// Another program held the file locked for longer than the caller would wait.
class FileLockedError : public FileError {
  public:
    FileLockedError();
};
