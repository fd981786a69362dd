#pragma once

// The part of Qt's Wayland client library that a client-buffer integration plug-in implements.
// Qt installs no headers for it here, so it is declared from the library's own symbols and
// virtual tables: it holds only for the Qt release that the build system pins this folder to.
// Nothing else may be declared here, and every virtual stays in Qt's order.

#include <QObject>
#include <QString>
#include <QStringList>

class QPlatformOpenGLContext;
class QSurfaceFormat;
class QWindow;

namespace QtWaylandClient {

class QWaylandDisplay;
class QWaylandWindow;

class Q_DECL_IMPORT QWaylandClientBufferIntegration {
  public:
    QWaylandClientBufferIntegration();
    virtual ~QWaylandClientBufferIntegration();

    virtual void initialize(QWaylandDisplay* display) = 0;
    virtual bool isValid() const { return true; }
    virtual bool supportsThreadedOpenGL() const { return false; }
    virtual bool supportsWindowDecoration() const { return false; }
    virtual QWaylandWindow* createEglWindow(QWindow* window) = 0;
    virtual QPlatformOpenGLContext*
    createPlatformOpenGLContext(const QSurfaceFormat& format,
                                QPlatformOpenGLContext* share) const = 0;

    enum NativeResource { EglDisplay, EglConfig, EglContext };
    virtual void* nativeResource(NativeResource /*resource*/) { return nullptr; }
    virtual void* nativeResourceForContext(NativeResource /*resource*/,
                                           QPlatformOpenGLContext* /*context*/) {
        return nullptr;
    }
};

// Declared by hand rather than with Q_OBJECT, so that no meta-object of our own stands in for
// the library's: Qt finds the plug-in by casting to exactly this class.
class Q_DECL_IMPORT QWaylandClientBufferIntegrationPlugin : public QObject {
  public:
    static const QMetaObject staticMetaObject;
    const QMetaObject* metaObject() const override;
    void* qt_metacast(const char* className) override;
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

    explicit QWaylandClientBufferIntegrationPlugin(QObject* parent = nullptr);
    ~QWaylandClientBufferIntegrationPlugin() override;

    virtual QWaylandClientBufferIntegration* create(const QString& key,
                                                    const QStringList& paramList) = 0;
};

} // namespace QtWaylandClient
