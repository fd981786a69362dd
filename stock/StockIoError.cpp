/*
 * Builds the errors that the stock's callers see. A FileError enters through stockErrorFrom, which
 * picks a ready-made error by type or goes by errno through errorFromErrno and the table in
 * describe. The original errno travels along, so systemError() stays exact where several causes
 * share one code.
 */
#include "stock/StockIoError.h"

#include <cerrno>

namespace {

struct CodeAndText {
    int code;
    std::string text;
};

CodeAndText describe(int systemError) {
    switch (systemError) {
    case ENOENT:
        return {2, "File not found"};
    case ENAMETOOLONG:
    case ENOTDIR:
    case ELOOP:
    case EINVAL:
        return {3, "Invalid filename"};
    case EMFILE:
    case ENFILE:
        return {4, "Too many open files"};
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
        return {5, "File access denied"};
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return {diskFullCode, "Disk full"};
    default:
        // An errno not listed above serves as its own code: ENODEV, 19 on Linux, would read "I/O
        // error 19".
        return {systemError, "I/O error " + std::to_string(systemError)};
    }
}

} // namespace

StockIoError readBeyondEndError() {
    return {readBeyondEndCode, "Read beyond end of file"};
}

StockIoError diskFullError() {
    return {diskFullCode, "Disk full"};
}

StockIoError notRegularFileError() {
    return {notRegularFileCode, "Not a regular file", ENODEV};
}

// Code and errno stay those of the cause; only the text tells that the save took effect.
StockIoError savedButUnsureError(const StockIoError& cause) {
    return {cause.code(),
            "Saved, but the save may not survive a power cut (" + std::string(cause.what()) + ")",
            cause.systemError()};
}

StockIoError stockLockedError() {
    return {EWOULDBLOCK, "File locked by another program", EWOULDBLOCK};
}

StockIoError errorFromErrno(int systemError) {
    CodeAndText described = describe(systemError);
    return {described.code, described.text, systemError};
}

StockIoError stockErrorFrom(const FileError& error) {
    // The type is asked before the errno, which would lead only to the general texts of describe.
    if (dynamic_cast<const FileLockedError*>(&error))
        return stockLockedError();
    if (dynamic_cast<const NotRegularFileError*>(&error))
        return notRegularFileError();
    return errorFromErrno(error.systemError());
}
