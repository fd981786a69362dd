#include "start/wayland/WaylandReads.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cerrno>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

void markAnswered(void* answered, wl_callback* /*callback*/, uint32_t /*serial*/) {
    *static_cast<bool*>(answered) = true;
}

constexpr wl_callback_listener answerListener{markAnswered};

// The reading rules of libwayland: a read prepared on this thread is finished only once every
// other thread that prepared one has read too, which is what clears the read Qt left open.
void readUntilAnswered(wl_display* display, wl_event_queue* queue, const bool& answered,
                       Clock::time_point deadline) {
    const int connection = wl_display_get_fd(display);
    while (!answered) {
        if (wl_display_prepare_read_queue(display, queue) != 0) {
            if (wl_display_dispatch_queue_pending(display, queue) < 0)
                return;
            continue;
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{connection, POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno == EINTR)
                continue;
            return;
        }
        if (wl_display_read_events(display) < 0 ||
            wl_display_dispatch_queue_pending(display, queue) < 0)
            return;
    }
}

wl_display* qtWaylandConnection() {
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                  : nullptr;
}

} // namespace

void finishWaylandReads(std::chrono::milliseconds limit) {
    wl_display* display = qtWaylandConnection();
    if (!display || wl_display_get_error(display) != 0)
        return;
    const Clock::time_point deadline = Clock::now() + limit;

    // The answer comes on a queue of its own, so that nothing of Qt's is dispatched here.
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(displayOnQueue), queue);
    wl_callback* answer = wl_display_sync(displayOnQueue);
    bool answered = false;
    wl_callback_add_listener(answer, &answerListener, &answered);

    readUntilAnswered(display, queue, answered, deadline);

    wl_callback_destroy(answer);
    wl_proxy_wrapper_destroy(displayOnQueue);
    wl_event_queue_destroy(queue);
}
