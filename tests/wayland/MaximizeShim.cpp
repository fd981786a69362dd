// Preloaded into the program (LD_PRELOAD): once the window is shown, it asks the compositor to
// maximize it, as the maximize button of Qt's own title bar does on Wayland, and writes the size
// the window then has to the standard error output.
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

constexpr int contentSide = 300;

void maximizeWhenShown() {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->title() != QLatin1String("FLASCHOMAT") || !window->isExposed())
                continue;
            if (!(window->windowStates() & Qt::WindowMaximized)) {
                window->setWindowStates(Qt::WindowMaximized);
                return;
            }
            if (window->width() > contentSide && window->height() > contentSide) {
                std::fprintf(stderr, "maximized to %d x %d\n", window->width(), window->height());
                poll->stop();
            }
        }
    });
    poll->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(maximizeWhenShown)
