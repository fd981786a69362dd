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
