#include "ShutdownDeadline.h"

#include <cstdlib>
#include <string_view>
#include <unistd.h>

ShutdownDeadline::ShutdownDeadline(std::chrono::milliseconds limit) : m_limit(limit) {}

ShutdownDeadline::~ShutdownDeadline() {
    {
        const std::lock_guard lock(m_lock);
        m_ended = true;
    }
    m_teardownEnded.notify_one();
    if (m_watcher.joinable())
        m_watcher.join();
}

void ShutdownDeadline::start(int exitStatus) {
    if (!m_watcher.joinable())
        m_watcher = std::thread(&ShutdownDeadline::watch, this, exitStatus);
}

void ShutdownDeadline::watch(int exitStatus) {
    std::unique_lock lock(m_lock);
    if (m_teardownEnded.wait_for(lock, m_limit, [this] { return m_ended; }))
        return;
    // The stuck thread may hold stdio's locks, so the note goes straight to the descriptor, and
    // nothing that could wait for that thread runs on the way out.
    constexpr std::string_view note =
        "The window system's clean-up did not end in time; the program ends without it.\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, note.data(), note.size());
    std::_Exit(exitStatus);
}
