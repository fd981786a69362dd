/*
 * Blocks chosen calls on a pipe that stays empty until its write end is closed, which frees all
 * waiting threads at once. hangAt sets what to hold, the overridden calls ask hangIf before going
 * on to the base class, and release ends it for good.
 */
#include "HangingFileSystem.h"

#include <cerrno>
#include <stdexcept>
#include <unistd.h>

HangingFileSystem::HangingFileSystem() {
    int ends[2];
    if (::pipe(ends) != 0)
        throw std::runtime_error("no pipe for the hanging file system");
    m_held = ends[0];
    m_release = ends[1];
}

HangingFileSystem::~HangingFileSystem() {
    release();
    ::close(m_held);
}

void HangingFileSystem::hangAt(Call call, int passing) {
    m_call = call;
    m_passing = passing;
    // Armed last, so that a thread that sees it set also sees the new kind and count.
    m_armed = true;
}

void HangingFileSystem::release() {
    m_armed = false;
    if (m_release >= 0)
        ::close(m_release);
    m_release = -1;
}

void HangingFileSystem::hangIf(Call call) {
    // Only matching calls use up the count: with passing 2, two go through and the third hangs.
    if (!m_armed || m_call != call || m_passing-- > 0)
        return;
    ++m_hung;
    const int savedErrno = errno;
    char byte = 0;
    // Nothing is ever written: the read ends when the write end is closed.
    while (::read(m_held, &byte, 1) < 0 && errno == EINTR) {
    }
    errno = savedErrno;
}

bool HangingFileSystem::beforeStep() {
    hangIf(Call::anyStep);
    return true;
}

int HangingFileSystem::fcntlLock(int fd, int command, struct flock* range) {
    hangIf(Call::lock);
    return SteppedFileSystem::fcntlLock(fd, command, range);
}

int HangingFileSystem::fsync(int fd) {
    hangIf(Call::flush);
    return SteppedFileSystem::fsync(fd);
}
