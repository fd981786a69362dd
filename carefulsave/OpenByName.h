#pragma once

#include "carefulsave/FileSystem.h"
#include "carefulsave/OpenFile.h"

#include <string>

// Opens the regular file under a name in the current directory, following links as the kernel
// does but, in a folder others may write, only those the user or the folder's owner made: nobody
// else can make the program read or write another file. Throws FileError (EACCES for anyone
// else's link, NotRegularFileError for anything but a regular file, with no byte read or written).
OpenFile openByName(FileSystem& fileSystem, const std::string& name, int flags, mode_t mode = 0);
