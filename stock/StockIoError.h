#pragma once

#include <stdexcept>
#include <string>

// A failed step on the stock file: a code and a text the user can read.
class StockIoError : public std::runtime_error {
  public:
    StockIoError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const noexcept { return code_; }

  private:
    int code_;
};

inline constexpr int ReadBeyondEndCode = 100;
inline constexpr int DiskFullCode = 101;

StockIoError ReadBeyondEndError();
StockIoError DiskFullError();
// The error for a failed system call, from its errno.
StockIoError ErrorFromErrno(int systemError);
