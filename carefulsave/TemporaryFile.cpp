#include "TemporaryFile.h"

#include "carefulsave/FileError.h"
#include "carefulsave/FileIdentity.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

constexpr int maxNameTries = 100;
constexpr std::size_t randomDigits = 12;
constexpr const char* programMark = ".flaschomat-";

std::string temporaryNamePrefix(const std::string& target) {
    return "." + target + programMark;
}

std::string randomHexDigits() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // Only before the kernel's generator is seeded at boot: the name must not collide, the
        // exclusive create guards the file, and time and process tell runs apart well enough.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        bits = (static_cast<std::uint64_t>(now.tv_sec) << 32) ^
               static_cast<std::uint64_t>(now.tv_nsec) ^
               (static_cast<std::uint64_t>(getpid()) << 16);
    }
    constexpr const char* hexDigits = "0123456789abcdef";
    std::string digits;
    for (std::size_t i = 0; i < randomDigits; ++i, bits >>= 4)
        digits += hexDigits[bits & 0xf];
    return digits;
}

void removeIfStale(FileSystem& fileSystem, const std::string& name) {
    const int fd =
        fileSystem.open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat named {};
    // Locked means a save is writing it right now.
    if (fileSystem.flock(fd, LOCK_EX | LOCK_NB) == 0 && fileSystem.fstat(fd, &opened) == 0 &&
        S_ISREG(opened.st_mode) && fileSystem.lstat(name.c_str(), &named) == 0 &&
        sameFile(opened, named))
        fileSystem.unlink(name.c_str());
    fileSystem.close(fd);
}

bool isTemporaryFileName(const std::string& name, const std::string& target) {
    const std::string prefix = temporaryNamePrefix(target);
    if (!name.starts_with(prefix) || name.size() != prefix.size() + randomDigits)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

TemporaryFile::TemporaryFile(FileSystem& fileSystem, const std::string& target, mode_t mode)
    : m_fileSystem(fileSystem) {
    for (int attempt = 0; attempt < maxNameTries; ++attempt) {
        m_path = temporaryNamePrefix(target) + randomHexDigits();
        try {
            m_file.emplace(fileSystem, m_path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        } catch (const FileError& error) {
            if (error.systemError() == EEXIST)
                continue;
            throw;
        }
        try {
            if (lockAsOurs())
                return;
        } catch (...) {
            m_fileSystem.unlink(m_path.c_str());
            throw;
        }
        // Another copy's tidy-up took the name away: it removes the file, not us.
        m_file.reset();
    }
    throw FileError(EEXIST);
}

TemporaryFile::~TemporaryFile() {
    if (m_file && !m_renamed)
        m_fileSystem.unlink(m_path.c_str());
}

// Between creating the file and locking it, a tidy-up in another copy of the program may have
// taken it for stale and removed it; the name must still lead to the file we hold.
bool TemporaryFile::lockAsOurs() {
    if (m_fileSystem.flock(m_file->fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return false;
        // Without locks on this file system nobody can lock the file, so no tidy-up removes it.
        if (errno != ENOLCK && !notSupportedHere(errno))
            throwSystemError();
    }
    struct stat named {};
    if (m_fileSystem.lstat(m_path.c_str(), &named) != 0) {
        if (errno == ENOENT)
            return false;
        throwSystemError();
    }
    return sameFile(named, m_file->status());
}

bool TemporaryFile::takeOverIdentityOf(const struct stat& old, int oldInodeFlags) {
    const int fd = m_file->fd();
    // Only the group can differ: the new file is ours, as the old one is. Someone who is not a
    // member of the old group cannot give it to the new file.
    if (m_fileSystem.fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        if (errno == EPERM)
            return false;
        throwSystemError();
    }
    if (m_fileSystem.fchmod(fd, old.st_mode & 07777) != 0)
        throwSystemError();
    // The kernel may drop set-id bits on its own, and a directory's default ACL or flags pass
    // on to a new file, so what counts is what the new file has now.
    const struct stat now = m_file->status();
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid && now.st_mode == old.st_mode &&
           !hasExtendedAttributes(m_fileSystem, fd) &&
           inodeFlagsOf(m_fileSystem, fd) == oldInodeFlags;
}

void TemporaryFile::renameTo(const std::string& target) {
    if (m_fileSystem.rename(m_path.c_str(), target.c_str()) != 0)
        throwSystemError();
    m_renamed = true;
}

void removeStaleTemporaryFiles(FileSystem& fileSystem, const std::string& target) {
    std::vector<std::string> names;
    if (fileSystem.listDirectory(".", names) != 0)
        return;
    for (const std::string& name : names) {
        if (isTemporaryFileName(name, target))
            removeIfStale(fileSystem, name);
    }
}

void removeStaleTemporaryFilesOnce(FileSystem& fileSystem, const std::string& target) {
    // A directory is known by its path, which the program does not change while it runs.
    const std::unique_ptr<char, decltype(&std::free)> directory(getcwd(nullptr, 0), &std::free);
    if (!directory)
        return;
    const std::string place = std::string(directory.get()) + '/' + target;
    struct Done {
        std::mutex lock;
        std::set<std::string> places;
    };
    // Never destroyed: a save stuck in the kernel may end on its own thread after main() has.
    static Done* const done = new Done;
    {
        const std::lock_guard held(done->lock);
        if (!done->places.insert(place).second)
            return;
    }
    removeStaleTemporaryFiles(fileSystem, target);
}
