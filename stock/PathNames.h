#pragma once

#include <string>

// "store/real.dat" gives "store/"; a bare name gives "".
inline std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

inline std::string NameOf(const std::string& path) {
    return path.substr(DirectoryOf(path).size());
}
