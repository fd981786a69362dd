#pragma once

#include "FileSystem.h"
#include "OpenFile.h"

#include <string>

// Opens the file under a name in the current directory, following a symbolic link as the kernel
// does, with one rule more in a folder that others than the user may write (group- or
// world-writable, sticky or not): a link under the name is followed only when the user or the
// folder's owner made it. That is the kernel's own protected_symlinks rule, applied whatever the
// sysctl says and in every such folder, so that nobody else can make the program read or write
// another file. A link by anyone else fails with EACCES ("File access denied"); a link swapped in
// between the look and the open is caught as well: the link is held while its owner and text are
// read, its text is opened rather than the name, and the name must still be that link afterwards.
//
// Only a regular file is opened: anything else under the name, or at the end of the user's own
// link, throws NotRegularFileError without a byte read or written. The open never blocks (a pipe
// without a reader). Throws FileError.
OpenFile openByName(FileSystem& fileSystem, const std::string& name, int flags, mode_t mode = 0);
