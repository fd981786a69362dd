#include "StockIoError.h"

#include <cerrno>

namespace {

struct CodeAndText {
    int code;
    std::string text;
};

CodeAndText Describe(int systemError) {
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
        return {DiskFullCode, "Disk full"};
    default:
        return {systemError, "I/O error " + std::to_string(systemError)};
    }
}

} // namespace

StockIoError ReadBeyondEndError() {
    return {ReadBeyondEndCode, "Read beyond end of file"};
}

StockIoError DiskFullError() {
    return {DiskFullCode, "Disk full"};
}

StockIoError ErrorFromErrno(int systemError) {
    CodeAndText described = Describe(systemError);
    return {described.code, described.text, systemError};
}
