#pragma once

#include "start/rasterwayland/QtWaylandClientBufferInterface.h"

// For windows whose pixels the CPU paints into shared memory, which is all the program shows: it
// loads no OpenGL at all, and so offers no OpenGL windows or contexts.
class RasterBufferIntegration final : public QtWaylandClient::QWaylandClientBufferIntegration {
  public:
    void initialize(QtWaylandClient::QWaylandDisplay* display) override;
    bool supportsWindowDecoration() const override;
    QtWaylandClient::QWaylandWindow* createEglWindow(QWindow* window) override;
    QPlatformOpenGLContext*
    createPlatformOpenGLContext(const QSurfaceFormat& format,
                                QPlatformOpenGLContext* share) const override;
};

class RasterBufferIntegrationPlugin final
    : public QtWaylandClient::QWaylandClientBufferIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(
        IID
        "org.qt-project.Qt.WaylandClient.QWaylandClientBufferIntegrationFactoryInterface.5.3" FILE
        "RasterBufferIntegration.json")

  public:
    QtWaylandClient::QWaylandClientBufferIntegration* create(const QString& key,
                                                             const QStringList& paramList) override;
};
