/*
 * Sits on a widget as its child and event filter; the first paint queues one call that reports the
 * time and quits.
 */
#include "FirstPaintQuit.h"

#include "WallClock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

FirstPaintQuit::FirstPaintQuit(QWidget& widget, Report report)
    : QObject(&widget), m_report(std::move(report)) {
    widget.installEventFilter(this);
}

bool FirstPaintQuit::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, [this] {
            m_report(wallClockMicroseconds());
            QCoreApplication::quit();
        });
    }
    // False lets the paint go on to the widget; true would swallow it.
    return false;
}
