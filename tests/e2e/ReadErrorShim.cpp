// Preloaded into the program (LD_PRELOAD): every read of "daten.dat" fails with EIO, as on a
// failing disk, while every other read goes through.
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

bool isStockFile(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[4096];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length < 0)
        return false;
    target[length] = '\0';
    const char* name = std::strrchr(target, '/');
    return name != nullptr && std::strcmp(name, "/daten.dat") == 0;
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    using ReadFunction = ssize_t (*)(int, void*, size_t);
    static const auto realRead = reinterpret_cast<ReadFunction>(::dlsym(RTLD_NEXT, "read"));
    if (isStockFile(fd)) {
        errno = EIO;
        return -1;
    }
    return realRead(fd, buffer, size);
}
