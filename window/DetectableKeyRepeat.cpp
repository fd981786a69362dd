#include "DetectableKeyRepeat.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
// The C header names a member "explicit".
#define explicit explicitComponents
#include <xcb/xkb.h>
#undef explicit

void askForDetectableKeyRepeat() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return;
    // Not waited for: the program does not wait on the server at start for something it can do
    // without.
    const xcb_xkb_per_client_flags_cookie_t cookie = xcb_xkb_per_client_flags_unchecked(
        connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
        XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    xcb_discard_reply(connection, cookie.sequence);
    xcb_flush(connection);
}
