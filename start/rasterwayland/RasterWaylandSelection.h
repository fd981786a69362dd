#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

// Qt 6.4's Wayland plug-in asks its OpenGL integration whether it may draw its own title bar,
// and so loads EGL, the Mesa driver and LLVM (tens of megabytes, and their leaks at exit) for a
// window that the CPU paints. This selects the integration of the program's own (the key in
// RasterBufferIntegration.json), which uses no OpenGL and lets Qt draw the title bar, unless the
// user has chosen one or Qt is not the release whose private layout it is built against.
// Call before QApplication is made. Says whether it selected it.
inline constexpr const char* waylandBufferIntegrationVariable =
    "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";

inline bool selectRasterWaylandBuffers(const char* pinnedQtVersion) {
    if (std::strcmp(qVersion(), pinnedQtVersion) != 0 ||
        qEnvironmentVariableIsSet(waylandBufferIntegrationVariable))
        return false;
    qputenv(waylandBufferIntegrationVariable, QByteArrayLiteral("flaschomat-raster"));
    return true;
}
