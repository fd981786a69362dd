#include "start/rasterwayland/RasterBufferIntegration.h"

void RasterBufferIntegration::initialize(QtWaylandClient::QWaylandDisplay* /*display*/) {}

// Qt's title bar is painted by the CPU like the window itself.
bool RasterBufferIntegration::supportsWindowDecoration() const {
    return true;
}

// Qt asks for these only for OpenGL windows and contexts, which the program never makes; without
// them Qt reports that it cannot make one.
QtWaylandClient::QWaylandWindow* RasterBufferIntegration::createEglWindow(QWindow* /*window*/) {
    return nullptr;
}

QPlatformOpenGLContext*
RasterBufferIntegration::createPlatformOpenGLContext(const QSurfaceFormat& /*format*/,
                                                     QPlatformOpenGLContext* /*share*/) const {
    return nullptr;
}

QtWaylandClient::QWaylandClientBufferIntegration*
RasterBufferIntegrationPlugin::create(const QString& /*key*/, const QStringList& /*paramList*/) {
    return new RasterBufferIntegration;
}
