#include "DetectableKeyRepeat.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <array>
#include <cstdint>
#include <cstdlib>

#include <xcb/xcb.h>
// The C header names a member "explicit".
#define explicit explicitComponents
#include <xcb/xkb.h>
#undef explicit

namespace {

// The server's key events as they come, before Qt turns them into its own. Main thread only.
class ServerKeyEvents final : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            // A key that seems down but has not come for long was let go in another program's
            // window, where this one never hears of it: nothing is said of such a press.
            const bool down = m_down[key->detail];
            const bool stale = down && key->time - m_lastPress[key->detail] > longestRepeatPauseMs;
            m_presses[m_next] = {key->detail, key->time, !down, stale};
            m_next = (m_next + 1) % m_presses.size();
            m_down[key->detail] = true;
            m_lastPress[key->detail] = key->time;
            break;
        }
        case XCB_KEY_RELEASE:
            m_down[key->detail] = false;
            break;
        default:
            break;
        }
        return false;
    }

    std::optional<bool> fresh(quint32 keyCode, quint64 timestamp) const {
        // The newest first: two presses of one key may share a millisecond.
        for (std::size_t back = 1; back <= m_presses.size(); ++back) {
            const Press& press = m_presses[(m_next + m_presses.size() - back) % m_presses.size()];
            if (press.time != 0 && press.keyCode == keyCode && press.time == timestamp)
                return press.stale ? std::nullopt : std::optional<bool>(press.fresh);
        }
        return std::nullopt;
    }

  private:
    // Longer than any repeat delay a desktop offers (xset allows more; there the rules of
    // SinglePressFilter decide alone).
    static constexpr xcb_timestamp_t longestRepeatPauseMs = 1500;

    struct Press {
        std::uint8_t keyCode = 0;
        xcb_timestamp_t time = 0;
        bool fresh = false;
        bool stale = false;
    };
    // The presses Qt has still to pass on: a few at most, however fast the keys come.
    std::array<Press, 16> m_presses{};
    std::size_t m_next = 0;
    std::array<bool, 256> m_down{};
    std::array<xcb_timestamp_t, 256> m_lastPress{};
};

xcb_connection_t* askedConnection = nullptr;
xcb_xkb_per_client_flags_cookie_t askedCookie{};
std::optional<bool> granted; // the server's answer, read when first needed
ServerKeyEvents* serverKeyEvents = nullptr;

bool detectableRepeatGranted() {
    if (!granted) {
        xcb_xkb_per_client_flags_reply_t* reply =
            xcb_xkb_per_client_flags_reply(askedConnection, askedCookie, nullptr);
        granted = reply && (reply->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT) != 0;
        std::free(reply);
    }
    return *granted;
}

} // namespace

void askForDetectableKeyRepeat() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return;
    // Not waited for: the program does not wait on the server at start for something it can do
    // without. The answer is read at the first key press that needs it, long after it came.
    askedCookie = xcb_xkb_per_client_flags_unchecked(
        connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
        XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    askedConnection = connection;
    xcb_flush(connection);
    // Never deleted: the application may hand it events to its very end.
    serverKeyEvents = new ServerKeyEvents;
    qGuiApp->installNativeEventFilter(serverKeyEvents);
}

std::optional<bool> serverSentFreshPress(quint32 keyCode, quint64 timestamp) {
    if (!serverKeyEvents || timestamp == 0 || !detectableRepeatGranted())
        return std::nullopt;
    return serverKeyEvents->fresh(keyCode, timestamp);
}
