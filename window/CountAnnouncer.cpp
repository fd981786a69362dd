#include "CountAnnouncer.h"

#include <QAccessible>

CountAnnouncer::CountAnnouncer(QObject* window) : QObject(window) {}

void CountAnnouncer::announce(const QString& text) {
    m_text = text;
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
