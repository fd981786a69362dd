#include "StockFile.h"

#include "FileSystem.h"
#include "StockIoError.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace {

constexpr std::size_t RecordSize = sizeof(double);
constexpr int MaxLinkDepth = 40;
constexpr int MaxTemporaryNameTries = 100;

[[noreturn]] void ThrowSystemError() {
    throw ErrorFromErrno(errno);
}

// An open descriptor that is closed on every way out. close() reports a failed close; the
// destructor only runs when an error is already on its way.
class OpenFile {
  public:
    OpenFile(FileSystem& fileSystem, const std::string& path, int flags, mode_t mode = 0)
        : fileSystem_(fileSystem), fd_(fileSystem.open(path.c_str(), flags | O_CLOEXEC, mode)) {
        if (fd_ < 0)
            ThrowSystemError();
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd_ >= 0)
            fileSystem_.close(fd_);
    }

    int fd() const { return fd_; }

    void close() {
        if (fileSystem_.close(std::exchange(fd_, -1)) != 0)
            ThrowSystemError();
    }

  private:
    FileSystem& fileSystem_;
    int fd_;
};

double ReadRecord(FileSystem& fileSystem, int fd) {
    unsigned char bytes[RecordSize];
    std::size_t done = 0;
    while (done < RecordSize) {
        const ssize_t got = fileSystem.read(fd, bytes + done, RecordSize - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ThrowSystemError();
        if (got == 0)
            throw ReadBeyondEndError();
        done += static_cast<std::size_t>(got);
    }
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < RecordSize; ++i)
        bits |= std::uint64_t{bytes[i]} << (8 * i);
    return std::bit_cast<double>(bits);
}

void WriteRecord(FileSystem& fileSystem, int fd, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    unsigned char bytes[RecordSize];
    for (std::size_t i = 0; i < RecordSize; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));

    std::size_t done = 0;
    while (done < RecordSize) {
        const ssize_t written = fileSystem.write(fd, bytes + done, RecordSize - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            ThrowSystemError();
        if (written == 0)
            throw DiskFullError();
        done += static_cast<std::size_t>(written);
    }
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    return path.substr(DirectoryOf(path).size());
}

// Follows "daten.dat" through any symbolic links, so that saving replaces the link's target
// and the link stays a link.
std::string ResolveLinks(FileSystem& fileSystem, std::string path) {
    for (int depth = 0; depth < MaxLinkDepth; ++depth) {
        struct stat info {};
        if (fileSystem.lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return path;
            ThrowSystemError();
        }
        if (!S_ISLNK(info.st_mode))
            return path;

        char target[PATH_MAX];
        const ssize_t length = fileSystem.readlink(path.c_str(), target, sizeof target);
        if (length < 0)
            ThrowSystemError();
        if (static_cast<std::size_t>(length) == sizeof target)
            throw ErrorFromErrno(ENAMETOOLONG);
        std::string next(target, static_cast<std::size_t>(length));
        path = next.starts_with('/') ? next : DirectoryOf(path) + next;
    }
    throw ErrorFromErrno(ELOOP);
}

// Opening the file for writing proves that it may be replaced (a read-only file must keep
// failing with "File access denied"). Returns its permission bits, or nothing when there is no
// file yet.
std::optional<mode_t> WritableFileMode(FileSystem& fileSystem, const std::string& path) {
    struct stat info {};
    if (fileSystem.stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        ThrowSystemError();
    }
    OpenFile file(fileSystem, path, O_WRONLY | O_NONBLOCK | O_NOCTTY);
    if (fileSystem.fstat(file.fd(), &info) != 0)
        ThrowSystemError();
    file.close();
    return info.st_mode & 07777;
}

// A new file beside the stock file that disappears again unless it has been renamed into place.
class TemporaryFile {
  public:
    TemporaryFile(FileSystem& fileSystem, const std::string& beside) : fileSystem_(fileSystem) {
        static std::mt19937_64 random{std::random_device{}()};
        const std::string prefix = DirectoryOf(beside) + "." + NameOf(beside) + ".";
        for (int attempt = 0; attempt < MaxTemporaryNameTries; ++attempt) {
            path_ = prefix + std::to_string(random() % 1000000000);
            fd_ = fileSystem.open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  0666);
            if (fd_ >= 0 || errno != EEXIST)
                break;
        }
        if (fd_ < 0)
            ThrowSystemError();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0)
            fileSystem_.close(fd_);
        if (!renamed_)
            fileSystem_.unlink(path_.c_str());
    }

    int fd() const { return fd_; }

    void close() {
        if (fileSystem_.close(std::exchange(fd_, -1)) != 0)
            ThrowSystemError();
    }

    void renameTo(const std::string& target) {
        if (fileSystem_.rename(path_.c_str(), target.c_str()) != 0)
            ThrowSystemError();
        renamed_ = true;
    }

  private:
    FileSystem& fileSystem_;
    std::string path_;
    int fd_ = -1;
    bool renamed_ = false;
};

// Makes the rename itself durable.
void SyncDirectory(FileSystem& fileSystem, const std::string& directory) {
    OpenFile file(fileSystem, directory.empty() ? "." : directory, O_RDONLY | O_DIRECTORY);
    // Some file systems cannot sync a directory at all; the rename is then as durable as it gets.
    if (fileSystem.fsync(file.fd()) != 0 && errno != EINVAL && errno != ENOTSUP)
        ThrowSystemError();
    file.close();
}

} // namespace

void LoadStock(StockState& state, FileSystem& fileSystem) {
    struct stat info {};
    if (fileSystem.stat(StockFileName, &info) != 0) {
        if (errno != ENOENT)
            ThrowSystemError();
        OpenFile(fileSystem, StockFileName, O_WRONLY | O_CREAT | O_NOCTTY, 0666).close();
    }

    OpenFile file(fileSystem, StockFileName, O_RDWR | O_NOCTTY);
    if (fileSystem.fstat(file.fd(), &info) != 0)
        ThrowSystemError();
    const auto records = info.st_size / static_cast<off_t>(RecordSize);
    if (records < 1) {
        state.BottleCount = 0;
        state.FullCount = 0;
    } else {
        state.BottleCount = ReadRecord(fileSystem, file.fd());
        state.FullCount = ReadRecord(fileSystem, file.fd());
    }
    file.close();
}

void SaveStock(const StockState& state, FileSystem& fileSystem) {
    const std::string target = ResolveLinks(fileSystem, StockFileName);
    const std::optional<mode_t> keptMode = WritableFileMode(fileSystem, target);

    TemporaryFile temporary(fileSystem, target);
    if (keptMode && fileSystem.fchmod(temporary.fd(), *keptMode) != 0)
        ThrowSystemError();
    WriteRecord(fileSystem, temporary.fd(), state.BottleCount);
    WriteRecord(fileSystem, temporary.fd(), state.FullCount);
    if (fileSystem.fsync(temporary.fd()) != 0)
        ThrowSystemError();
    temporary.close();
    temporary.renameTo(target);
    SyncDirectory(fileSystem, DirectoryOf(target));
}

void LoadStock(StockState& state) {
    LoadStock(state, SystemFileSystem());
}

void SaveStock(const StockState& state) {
    SaveStock(state, SystemFileSystem());
}
