#pragma once

#include "FileSystem.h"

#include <string>
#include <sys/stat.h>

// What makes a file the file it is, beyond its bytes: which inode a name leads to, and what a
// new file put in its place would have to carry too.

inline bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name, its links followed as the kernel follows them, leads to the opened file.
// Throws StockIoError.
bool stillUnderName(FileSystem& fileSystem, const std::string& name, const struct stat& opened);

// Whether a failed call's errno says that the file system keeps no such thing (locks,
// attributes, inode flags), rather than that the call went wrong.
bool notSupportedHere(int error);

// The inode flags of an open file that chattr can set, 0 where the file system keeps none.
// Throws StockIoError.
int inodeFlagsOf(FileSystem& fileSystem, int fd);
// Whether the open file carries extended attributes (ACLs among them). Throws StockIoError.
bool hasExtendedAttributes(FileSystem& fileSystem, int fd);
