// The floor the display sets: a bare Xlib window of 300 x 300 that ends after its first Expose.
#include "WallClock.h"

#include <X11/Xlib.h>

#include <cstdio>

int main() {
    const std::int64_t mainAtUs = wallClockMicroseconds();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 300, 300, 0,
                            BlackPixel(display, screen), WhitePixel(display, screen));
    // Expose is selected before the window is mapped: the other way round, the first Expose could
    // pass unreported and the loop below would wait forever.
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);

    XEvent event;
    do {
        // Blocks until an event comes; it also flushes the queued requests, without which the
        // server would never see the map request.
        XNextEvent(display, &event);
    } while (event.type != Expose);

    // Nothing is drawn here, so the arrival of Expose stands for the paint.
    std::printf("main_at_us=%lld painted_at_us=%lld\n", static_cast<long long>(mainAtUs),
                static_cast<long long>(wallClockMicroseconds()));
    std::fflush(stdout);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
