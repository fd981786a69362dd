#pragma once

#include "carefulsave/FileSystem.h"

#include <linux/fs.h>
#include <string>
#include <sys/stat.h>

// What makes a file the file it is, beyond its bytes: which inode a name leads to, and what a
// new file put in its place would have to carry too.

inline bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name, its links followed as the kernel follows them, leads to the opened file.
// Throws FileError.
bool stillUnderName(FileSystem& fileSystem, const std::string& name, const struct stat& opened);

// Whether a failed call's errno says that the file system keeps no such thing (locks,
// attributes, inode flags), rather than that the call went wrong.
bool notSupportedHere(int error);

// Every inode flag that chattr lets a user set. Flags such as "uses extents" are the file
// system's own business, not the file's. The kernel's FS_FL_USER_MODIFIABLE leaves out some that
// a user does set: data journalling (+j), no compression (+m), no copy-on-write (+C), direct
// access (+x), project inheritance (+P) and case folding (+F).
inline constexpr int userSettableInodeFlags = FS_FL_USER_MODIFIABLE | FS_JOURNAL_DATA_FL |
                                              FS_NOCOMP_FL | FS_NOCOW_FL | FS_DAX_FL |
                                              FS_PROJINHERIT_FL | FS_CASEFOLD_FL;

// The inode flags of an open file that chattr can set, 0 where the file system keeps none.
// Throws FileError.
int inodeFlagsOf(FileSystem& fileSystem, int fd);
// Whether the open file carries extended attributes (ACLs among them). Throws FileError.
bool hasExtendedAttributes(FileSystem& fileSystem, int fd);
