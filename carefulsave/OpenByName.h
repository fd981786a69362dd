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
// between the look and the open is caught as well. Throws FileError.
OpenFile openByName(FileSystem& fileSystem, const std::string& name, int flags, mode_t mode = 0);
