#pragma once

#include <string>

// "store/real.dat" gives "store/"; a bare name gives "".
inline std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

inline std::string nameOf(const std::string& path) {
    return path.substr(directoryOf(path).size());
}
