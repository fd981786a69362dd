#include "carefulsave/LockedFile.h"

#include "carefulsave/FileError.h"
#include "carefulsave/FileIdentity.h"
#include "carefulsave/OpenByName.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Polled rather than waited for with F_OFD_SETLKW, which has no time limit of its own; the pause
// grows, so that an uncontended lock costs one call and a contended one little CPU.
constexpr std::chrono::microseconds firstPause{50};
constexpr std::chrono::microseconds longestPause{5000};

enum class Locked { yes, busy, unsupported };

// An open-file description lock rather than a classic POSIX one: closing another descriptor of
// the same file in this process does not drop it.
Locked tryLock(FileSystem& fileSystem, int fd, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET; // start 0, length 0: the whole file, however long it grows
    if (TEMP_FAILURE_RETRY(fileSystem.fcntlLock(fd, F_OFD_SETLK, &range)) == 0)
        return Locked::yes;
    if (errno == EAGAIN || errno == EACCES)
        return Locked::busy;
    // A file system without locks (some network shares), or a file that takes none.
    if (errno == ENOLCK || notSupportedHere(errno))
        return Locked::unsupported;
    throwSystemError();
}

// A read lock granted proves that nobody holds a write lock, so no writer is in its
// read-change-write, and none can start one while it is held. Two writers ending at once could
// both get that far; the flock, which no reader's fcntl lock conflicts with, lets one at a time.
bool lockAmongReaders(FileSystem& fileSystem, int fd) {
    if (tryLock(fileSystem, fd, F_RDLCK) != Locked::yes)
        return false;
    return TEMP_FAILURE_RETRY(fileSystem.flock(fd, LOCK_EX | LOCK_NB)) == 0;
}

// A network client may keep the file's pages across another machine's save, even under a
// granted lock. Where the file system has no such advice, its reads are as fresh as it makes them.
void dropCachedPages(FileSystem& fileSystem, int fd) {
    if (fileSystem.fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0 && !notSupportedHere(errno) &&
        errno != ESPIPE)
        throwSystemError();
}

// A FUSE client may keep a small file's bytes in a cache of its own (GlusterFS's quick-read, for
// about a second), which the kernel's advice does not reach; a read under the lock may then
// return what the file held before another machine's save, and the save would write over that
// machine's click. Any change through this client makes it forget them, and allocating bytes the
// file already has, keeping its size, changes nothing else. Only before a save: it may touch the
// file's times, as the save does anyway, but a mere look must leave the file as it is. Only the
// bytes the caller reads: over a hole further on, the allocation would take disk space.
void dropClientCopy(FileSystem& fileSystem, const OpenFile& file, off_t clientCopyBytes) {
    const struct stat status = file.status();
    // Anything but a regular file is refused by the save itself.
    const off_t length = std::min(status.st_size, clientCopyBytes);
    if (!S_ISREG(status.st_mode) || length <= 0)
        return;
    if (TEMP_FAILURE_RETRY(fileSystem.fallocate(file.fd(), FALLOC_FL_KEEP_SIZE, 0, length)) != 0 &&
        !notSupportedHere(errno))
        throwSystemError();
}

} // namespace

LockedFile::LockedFile(FileSystem& fileSystem, const std::string& name, LockPurpose purpose,
                       std::chrono::milliseconds waitLimit, off_t clientCopyBytes,
                       UnderReaders underReaders)
    : m_clientCopyBytes(clientCopyBytes) {
    lockWithin(fileSystem, name, purpose, waitLimit, underReaders);
}

void LockedFile::lockWithin(FileSystem& fileSystem, const std::string& name, LockPurpose purpose,
                            std::chrono::milliseconds waitLimit, UnderReaders underReaders) {
    const Clock::time_point deadline = Clock::now() + waitLimit;
    // Among readers, a writer that ends at the same moment may hold the flock for its own save.
    const Clock::time_point lastDeadline =
        underReaders == UnderReaders::replaceOnly ? deadline + waitLimit : deadline;
    const short type = purpose == LockPurpose::write ? F_WRLCK : F_RDLCK;
    std::chrono::microseconds pause = firstPause;
    const auto pauseLonger = [&pause] {
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, longestPause);
    };
    for (;;) {
        try {
            // One open for the lock, the read and the write: every check concerns this file. Open
            // for writing even for a read, so that a file that could not be saved already fails
            // when it is read.
            m_file.emplace(openByName(fileSystem, name, O_RDWR | O_NOCTTY));
            m_amongReaders = false;
            for (;;) {
                const Locked locked = tryLock(fileSystem, m_file->fd(), type);
                // Where the file system keeps no locks, no other program can hold one either, so
                // there is nothing to wait for; refusing would leave the file unusable there.
                if (locked == Locked::unsupported) {
                    dropCaches(fileSystem, purpose);
                    return;
                }
                if (locked == Locked::yes)
                    break;
                const Clock::time_point now = Clock::now();
                if (now >= deadline && underReaders == UnderReaders::replaceOnly &&
                    lockAmongReaders(fileSystem, m_file->fd())) {
                    m_amongReaders = true;
                    break;
                }
                if (now >= lastDeadline)
                    throw FileLockedError();
                // The holder may be a reader of a file another program has replaced since.
                if (!stillUnderName(fileSystem, name, m_file->status()))
                    break;
                pauseLonger();
            }
            // A save by another program may have renamed a new file over the name while this one
            // waited; the lock on the old file does not cover the new one, which is then opened
            // and locked in its turn.
            if (stillUnderName(fileSystem, name, m_file->status())) {
                dropCaches(fileSystem, purpose);
                // A FUSE client may lead the name to the old file for a second after another
                // machine renamed a new one over it; its link count, fresh once the caches are
                // dropped, tells. That one is opened again, after a pause, as the name catches up.
                if (m_file->status().st_nlink > 0)
                    return;
                pauseLonger();
            }
        } catch (const FileError& error) {
            // The file server's word that the file was replaced: the new one is opened. A FUSE
            // client may say so with ENOENT about the file it has open; only the name's own
            // ENOENT, at the open, means that there is no file.
            const bool replaced = error.systemError() == ESTALE ||
                                  (error.systemError() == ENOENT && m_file.has_value());
            if (!replaced || Clock::now() >= lastDeadline)
                throw;
        }
        m_file.reset();
        if (Clock::now() >= lastDeadline)
            throw FileLockedError();
    }
}

// A network client may keep the file's pages, and a FUSE client its bytes, across another
// machine's save, even under a granted lock.
void LockedFile::dropCaches(FileSystem& fileSystem, LockPurpose purpose) {
    dropCachedPages(fileSystem, m_file->fd());
    // Among readers the file is only ever replaced, never changed.
    if (purpose == LockPurpose::write && !m_amongReaders)
        dropClientCopy(fileSystem, *m_file, m_clientCopyBytes);
}
