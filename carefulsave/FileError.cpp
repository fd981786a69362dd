#include "carefulsave/FileError.h"

#include <cerrno>
#include <cstring>
#include <string>

FileError::FileError(int systemError)
    : std::runtime_error("file system error " + std::to_string(systemError) + " (" +
                         std::strerror(systemError) + ")"),
      m_systemError(systemError) {}

// The nearest errno; callers that tell the user catch the class, not the number.
NotRegularFileError::NotRegularFileError() : FileError(ENODEV) {}

FileLockedError::FileLockedError() : FileError(EWOULDBLOCK) {}
