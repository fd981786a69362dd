#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Bounds the teardown that follows the event loop. By then the stock is saved and the window is
// gone; what is left is Qt's own clean-up, and a deadlock there (Qt 6.4's Wayland plug-in can
// wait for ever for its event thread) must not leave a process without a window behind. If the
// teardown has not ended within the limit, the process ends at once with the given status.
class ShutdownDeadline {
  public:
    explicit ShutdownDeadline(std::chrono::milliseconds limit);
    // Ends the watch: the teardown has finished in time.
    ~ShutdownDeadline();

    ShutdownDeadline(const ShutdownDeadline&) = delete;
    ShutdownDeadline& operator=(const ShutdownDeadline&) = delete;

    // Starts the clock, once; exitStatus is what the process ends with if the limit passes.
    void start(int exitStatus);

  private:
    void watch(int exitStatus);

    const std::chrono::milliseconds m_limit;
    std::mutex m_lock;
    std::condition_variable m_teardownEnded;
    bool m_ended = false;
    std::thread m_watcher;
};
