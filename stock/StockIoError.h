#pragma once

#include "carefulsave/FileError.h"

#include <stdexcept>
#include <string>

// A failed step on the stock file: a code and a text the user can read, and the system's error
// number behind them (0 when the failure was not a system call's).
class StockIoError : public std::runtime_error {
  public:
    StockIoError(int code, const std::string& text, int systemError = 0)
        : std::runtime_error(text), m_code(code), m_systemError(systemError) {}
    int code() const noexcept { return m_code; }
    int systemError() const noexcept { return m_systemError; }

  private:
    int m_code;
    int m_systemError;
};

inline constexpr int readBeyondEndCode = 100;
inline constexpr int diskFullCode = 101;
// The code of "File access denied": what lies under the name cannot be used as the stock, as a
// directory of that name cannot.
inline constexpr int notRegularFileCode = 5;

StockIoError readBeyondEndError();
StockIoError diskFullError();
StockIoError notRegularFileError();
// The save took effect, but a later step failed (a flush): the stock is saved, yet may not
// survive a power cut.
StockIoError savedButUnsureError(const StockIoError& cause);
// Another copy of the program held the stock file locked for longer than a click may wait.
StockIoError stockLockedError();
// The error for a failed system call, from its errno.
StockIoError errorFromErrno(int systemError);

// The one place where a failed step of the careful save or of the lock, with the system's error
// number behind it, becomes the stock's error: the code and the text the user sees. A lock held
// past its limit becomes stockLockedError().
StockIoError stockErrorFrom(const FileError& error);

// Runs steps at the stock's edge (the stock file's functions, the document's jobs), through which
// every failure of the file reaches the stock's callers: one that the file system reported
// leaves it as the stock's error. Inside, the steps let it pass as it is.
template <typename Steps> decltype(auto) atStockEdge(Steps&& steps) {
    try {
        return steps();
    } catch (const FileError& error) {
        throw stockErrorFrom(error);
    }
}
