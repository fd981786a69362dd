/*
 * Compares the file under a name with an opened one and looks up what an open file carries,
 * keeping apart "there is none" and a failed call, which throws.
 */
#include "carefulsave/FileIdentity.h"

#include "carefulsave/OpenFile.h"

#include <cerrno>
#include <linux/fs.h>

bool stillUnderName(FileSystem& fileSystem, const std::string& name, const struct stat& opened) {
    struct stat named {};
    if (fileSystem.stat(name.c_str(), &named) != 0) {
        // A name that is gone is an answer, not a failure.
        if (errno == ENOENT)
            return false;
        throwSystemError();
    }
    return sameFile(named, opened);
}

bool notSupportedHere(int error) {
    return error == ENOTTY || error == ENOTSUP || error == EOPNOTSUPP || error == EINVAL ||
           error == ENOSYS;
}

int inodeFlagsOf(FileSystem& fileSystem, int fd) {
    int flags = 0;
    if (fileSystem.getInodeFlags(fd, &flags) != 0) {
        if (notSupportedHere(errno))
            return 0;
        throwSystemError();
    }
    // The file system's own flags are masked out, so they never count as the user's.
    return flags & userSettableInodeFlags;
}

bool hasExtendedAttributes(FileSystem& fileSystem, int fd) {
    // With size 0 the call only measures the list and copies no names.
    const ssize_t size = fileSystem.flistxattr(fd, nullptr, 0);
    if (size < 0) {
        if (notSupportedHere(errno))
            return false;
        throwSystemError();
    }
    return size > 0;
}
