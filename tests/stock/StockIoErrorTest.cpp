#include "stock/StockIoError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

struct ErrnoCase {
    int systemError;
    int code;
    const char* text;
};

void PrintTo(const ErrnoCase& row, std::ostream* out) {
    *out << strerrorname_np(row.systemError);
}

const ErrnoCase errnoCases[] = {
    {ENOENT, 2, "File not found"},
    {ENAMETOOLONG, 3, "Invalid filename"},
    {ENOTDIR, 3, "Invalid filename"},
    {ELOOP, 3, "Invalid filename"},
    {EINVAL, 3, "Invalid filename"},
    {EMFILE, 4, "Too many open files"},
    {ENFILE, 4, "Too many open files"},
    {EACCES, 5, "File access denied"},
    {EPERM, 5, "File access denied"},
    {EISDIR, 5, "File access denied"},
    {EROFS, 5, "File access denied"},
    {ETXTBSY, 5, "File access denied"},
    {ENOSPC, 101, "Disk full"},
    {EDQUOT, 101, "Disk full"},
    {EFBIG, 101, "Disk full"},
    // Linux's EIO happens to be 5 as well, but keeps its own text.
    {EIO, 5, "I/O error 5"},
    {ENXIO, 6, "I/O error 6"},
    {EBUSY, 16, "I/O error 16"},
};

class ErrorFromSystem : public testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrorFromSystem, HasTheCodeAndTextTheUserSees) {
    const ErrnoCase& row = GetParam();
    const StockIoError error = errorFromErrno(row.systemError);
    EXPECT_EQ(error.code(), row.code);
    EXPECT_STREQ(error.what(), row.text);
    EXPECT_EQ(error.systemError(), row.systemError);
}

INSTANTIATE_TEST_SUITE_P(Rows, ErrorFromSystem, testing::ValuesIn(errnoCases), [](const auto& row) {
    return std::string(strerrorname_np(row.param.systemError));
});

// A failure of the careful save or the lock reaches the user as the stock's error; something other
// than a regular file under the name, and a lock held past the limit, have texts of their own.
TEST(ErrorFromFileError, HasTheCodeAndTextTheUserSees) {
    const StockIoError denied = stockErrorFrom(FileError(EACCES));
    EXPECT_EQ(denied.code(), 5);
    EXPECT_STREQ(denied.what(), "File access denied");
    EXPECT_EQ(denied.systemError(), EACCES);

    const StockIoError notRegular = stockErrorFrom(NotRegularFileError());
    EXPECT_EQ(notRegular.code(), notRegularFileCode);
    EXPECT_STREQ(notRegular.what(), "Not a regular file");
    EXPECT_EQ(notRegular.systemError(), ENODEV);

    const StockIoError locked = stockErrorFrom(FileLockedError());
    EXPECT_EQ(locked.code(), EWOULDBLOCK);
    EXPECT_STREQ(locked.what(), "File locked by another program");
    EXPECT_EQ(locked.systemError(), EWOULDBLOCK);
}

} // namespace
