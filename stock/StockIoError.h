#pragma once

#include <stdexcept>
#include <string>

// A failed step on the stock file: a code and a text the user can read, and the system's error
// number behind them (0 when the failure was not a system call's).
class StockIoError : public std::runtime_error {
  public:
    StockIoError(int code, const std::string& text, int systemError = 0)
        : std::runtime_error(text), code_(code), systemError_(systemError) {}
    int code() const noexcept { return code_; }
    int systemError() const noexcept { return systemError_; }

  private:
    int code_;
    int systemError_;
};

inline constexpr int ReadBeyondEndCode = 100;
inline constexpr int DiskFullCode = 101;

StockIoError ReadBeyondEndError();
StockIoError DiskFullError();
// The error for a failed system call, from its errno.
StockIoError ErrorFromErrno(int systemError);
