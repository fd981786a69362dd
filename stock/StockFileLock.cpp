#include "StockFileLock.h"

#include "FileIdentity.h"
#include "OpenByName.h"
#include "StockIoError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Polled rather than waited for with F_OFD_SETLKW, which has no time limit of its own; the pause
// grows, so that an uncontended lock costs one call and a contended one little CPU.
constexpr std::chrono::microseconds firstPause{50};
constexpr std::chrono::microseconds longestPause{5000};

enum class Locked { yes, busy, unsupported };

Locked tryLock(FileSystem& fileSystem, int fd, LockPurpose purpose) {
    struct flock range {};
    range.l_type = purpose == LockPurpose::write ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET; // start 0, length 0: the whole file, however long it grows
    if (retryOnInterrupt([&] { return fileSystem.fcntlLock(fd, F_OFD_SETLK, &range); }) == 0)
        return Locked::yes;
    if (errno == EAGAIN || errno == EACCES)
        return Locked::busy;
    // A file system without locks (some network shares), or a file that takes none.
    if (errno == ENOLCK || notSupportedHere(errno))
        return Locked::unsupported;
    throwSystemError();
}

} // namespace

StockFileLock::StockFileLock(FileSystem& fileSystem, const std::string& name, LockPurpose purpose,
                             std::chrono::milliseconds waitLimit) {
    asStockStep([&] { lockWithin(fileSystem, name, purpose, waitLimit); });
}

void StockFileLock::lockWithin(FileSystem& fileSystem, const std::string& name, LockPurpose purpose,
                               std::chrono::milliseconds waitLimit) {
    const Clock::time_point deadline = Clock::now() + waitLimit;
    std::chrono::microseconds pause = firstPause;
    for (;;) {
        m_file.emplace(openByName(fileSystem, name, O_RDWR | O_NONBLOCK | O_NOCTTY));
        const Locked locked = tryLock(fileSystem, m_file->fd(), purpose);
        if (locked == Locked::unsupported)
            return;
        // A save by another copy may have renamed a new file over the name while this one waited.
        if (locked == Locked::yes && stillUnderName(fileSystem, name, m_file->status()))
            return;
        m_file.reset();
        if (Clock::now() >= deadline)
            throw stockLockedError();
        // A new file under the name is locked at once; a busy one is waited for.
        if (locked == Locked::busy) {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, longestPause);
        }
    }
}
