#include "CountAnnouncer.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>

CountAnnouncer::CountAnnouncer(QObject* window) : QObject(window) {}

void CountAnnouncer::announce(const QString& text) {
    m_text = text;
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void CountAnnouncer::announceWhenFirstActive(const QLabel& count) {
    m_startCount = &count;
    parent()->installEventFilter(this);
}

bool CountAnnouncer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::WindowActivate) {
        watched->removeEventFilter(this);
        // Queued, so that it follows the window's activation and the focus on its first button:
        // a screen reader presents those as they come and would cut an earlier announcement short.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_startCount)
                    announce(m_startCount->text());
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
