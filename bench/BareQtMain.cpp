// The floor the toolkit sets: an empty 300 x 300 Qt Widgets window that quits after its first
// paint.
#include "FirstPaintQuit.h"
#include "WallClock.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char* argv[]) {
    const std::int64_t mainAtUs = WallClockMicroseconds();
    QApplication application(argc, argv);
    const std::int64_t applicationAtUs = WallClockMicroseconds();

    QWidget window;
    window.setFixedSize(300, 300);
    new FirstPaintQuit(window, [=](std::int64_t paintedAtUs) {
        std::printf("main_at_us=%lld painted_at_us=%lld application_us=%lld first_paint_us=%lld "
                    "qt_version=%s\n",
                    static_cast<long long>(mainAtUs), static_cast<long long>(paintedAtUs),
                    static_cast<long long>(applicationAtUs - mainAtUs),
                    static_cast<long long>(paintedAtUs - applicationAtUs), qVersion());
        std::fflush(stdout);
    });
    window.show();
    return QApplication::exec();
}
