// Starts the program through its own start function and quits right after the window's first
// paint, printing when each step of the start ended.
#include "FirstPaintQuit.h"
#include "start/ProgramStart.h"
#include "start/StartObserver.h"
#include "WallClock.h"

#include <cstdio>

namespace {

// Takes a time at each step the start function reports. The report is printed from the event loop,
// so the clock has to outlive it.
class StartClock : public StartObserver {
  public:
    void applicationReady() override { m_applicationAtUs = wallClockMicroseconds(); }

    void windowCreated(QWidget& window) override {
        m_windowAtUs = wallClockMicroseconds();
        // The window owns the watcher, which calls back into this clock after the first paint.
        new FirstPaintQuit(window, [this](std::int64_t paintedAtUs) { report(paintedAtUs); });
    }

  private:
    // Each figure is the time since the step before: main at 1000, application at 41000, window at
    // 56000 and paint at 70000 print 40000, 15000 and 14000.
    void report(std::int64_t paintedAtUs) const {
        std::printf("main_at_us=%lld painted_at_us=%lld application_us=%lld window_us=%lld "
                    "first_paint_us=%lld\n",
                    static_cast<long long>(m_mainAtUs), static_cast<long long>(paintedAtUs),
                    static_cast<long long>(m_applicationAtUs - m_mainAtUs),
                    static_cast<long long>(m_windowAtUs - m_applicationAtUs),
                    static_cast<long long>(paintedAtUs - m_windowAtUs));
        std::fflush(stdout);
    }

    // Taken as the clock is constructed, so main has to create it before anything else.
    std::int64_t m_mainAtUs = wallClockMicroseconds();
    std::int64_t m_applicationAtUs = 0;
    std::int64_t m_windowAtUs = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    StartClock clock;
    return runFlaschomat(argc, argv, &clock);
}
