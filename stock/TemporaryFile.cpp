#include "TemporaryFile.h"

#include "PathNames.h"
#include "StockIoError.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int maxNameTries = 100;

std::string temporaryNamePrefix(const std::string& target) {
    return "." + nameOf(target) + ".";
}

bool isTemporaryName(const std::string& name, const std::string& prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void removeIfStale(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat named {};
    // Locked means a save is writing it right now.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        S_ISREG(opened.st_mode) && ::lstat(path.c_str(), &named) == 0 && sameFile(opened, named))
        ::unlink(path.c_str());
    ::close(fd);
}

} // namespace

TemporaryFile::TemporaryFile(FileSystem& fileSystem, const std::string& beside)
    : m_fileSystem(fileSystem) {
    static std::mt19937_64 random{std::random_device{}()};
    const std::string prefix = directoryOf(beside) + temporaryNamePrefix(beside);
    for (int attempt = 0; attempt < maxNameTries; ++attempt) {
        m_path = prefix + std::to_string(random() % 1000000000);
        try {
            m_file.emplace(fileSystem, m_path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        } catch (const StockIoError& error) {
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
    throw errorFromErrno(EEXIST);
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
        if (errno != ENOLCK && errno != EINVAL && errno != EOPNOTSUPP)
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

void TemporaryFile::renameTo(const std::string& target) {
    if (m_fileSystem.rename(m_path.c_str(), target.c_str()) != 0)
        throwSystemError();
    m_renamed = true;
}

void removeStaleTemporaryFiles(const std::string& target) {
    const std::string directory = directoryOf(target);
    const std::string prefix = temporaryNamePrefix(target);
    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        if (isTemporaryName(entry->d_name, prefix))
            removeIfStale(directory + entry->d_name);
    }
    ::closedir(listing);
}
