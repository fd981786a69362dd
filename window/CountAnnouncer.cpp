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

void CountAnnouncer::announceOnActivation(const QLabel& count) {
    m_count = &count;
    parent()->installEventFilter(this);
}

bool CountAnnouncer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::WindowActivate) {
        // Queued, so that it follows the window's activation and the focus on its button, and
        // the window's fresh read of the stock: a screen reader presents those as they come and
        // would cut an earlier announcement short.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_count && m_count->text() != m_text)
                    announce(m_count->text());
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
