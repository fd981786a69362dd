#include "ClientSize.h"

#include <QGuiApplication>
#include <QSize>
#include <QWidget>

namespace {

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

void fixClientSize(QWidget& window, const QSize& size) {
    window.setMinimumSize(size);
    // On X11 a window manager that sets another size anyway is followed all the same.
    if (!onWayland())
        window.setMaximumSize(size);
    window.resize(size);
}
