#include "FileError.h"

#include <cstring>
#include <string>

FileError::FileError(int systemError)
    : std::runtime_error("file system error " + std::to_string(systemError) + " (" +
                         std::strerror(systemError) + ")"),
      m_systemError(systemError) {}
