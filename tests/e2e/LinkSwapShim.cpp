// Preloaded into the program (LD_PRELOAD): another user swaps the link "daten.dat" at one chosen
// open of the stock file, as someone else who may write the shared folder could at any moment.
//
// Every open whose last path component is "daten.dat" or "stock.dat" (the target of the user's
// own link in the test) is counted from the start of the program, and written as a line to the
// file E2E_SWAP_LOG when that is set, with its flags. Before the open numbered E2E_SWAP_AT_OPEN
// goes on, a child that has dropped to the user "nobody" deletes "daten.dat" in the working
// directory and makes it a link of its own with the text E2E_SWAP_LINK_TEXT.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool isWatched(const char* path) {
    if (path == nullptr)
        return false;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    return std::strcmp(name, "daten.dat") == 0 || std::strcmp(name, "stock.dat") == 0;
}

// Straight to the kernel, so that the log is never counted as an open of its own.
void logLine(const std::string& line) {
    const char* log = std::getenv("E2E_SWAP_LOG");
    if (log == nullptr)
        return;
    const int fd = static_cast<int>(
        ::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

// Only calls that are safe after fork run in the child; nobody's ids are looked up before.
void swapAsNobody() {
    const char* text = std::getenv("E2E_SWAP_LINK_TEXT");
    const passwd* nobody = ::getpwnam("nobody");
    if (text == nullptr || nobody == nullptr) {
        logLine("swap impossible");
        return;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = ::fork();
    if (child == 0) {
        const bool done = ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
                          ::setresuid(uid, uid, uid) == 0 && ::unlink("daten.dat") == 0 &&
                          ::symlink(text, "daten.dat") == 0;
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    const bool done = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                      WEXITSTATUS(status) == 0;
    logLine(done ? "swapped" : "swap failed");
}

void beforeOpen(const char* path, int flags) {
    if (!isWatched(path))
        return;
    static int opens = 0;
    ++opens;
    char flagText[16];
    std::snprintf(flagText, sizeof flagText, "%#o", static_cast<unsigned>(flags));
    logLine("open " + std::to_string(opens) + " " + path + " flags " + flagText);
    const char* swapAt = std::getenv("E2E_SWAP_AT_OPEN");
    if (swapAt != nullptr && std::atoi(swapAt) == opens) {
        const int savedErrno = errno;
        swapAsNobody();
        errno = savedErrno;
    }
}

template <typename Function> Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The mode is there only when the flags ask for it.
mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t)
                                                                      : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    static const auto realOpen = real<int (*)(const char*, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    beforeOpen(path, flags);
    return realOpen(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static const auto realOpen = real<int (*)(const char*, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    beforeOpen(path, flags);
    return realOpen(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    static const auto realOpen = real<int (*)(int, const char*, int, ...)>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    beforeOpen(path, flags);
    return realOpen(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    static const auto realOpen = real<int (*)(int, const char*, int, ...)>("openat64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    beforeOpen(path, flags);
    return realOpen(folder, path, flags, mode);
}
}
