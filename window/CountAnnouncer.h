#pragma once

#include <QObject>
#include <QString>

// Has a screen reader speak a new stock count while the focus stays on the button that was
// pressed. Qt 6.4 has no announcement event, and Orca speaks a changed label only when it has the
// focus; what Orca does speak is an accessible notification that appears. So this object is
// such a notification, invisible on screen, that appears anew with each count.
class CountAnnouncer : public QObject {
    Q_OBJECT

  public:
    explicit CountAnnouncer(QObject* window);

    QString text() const { return m_text; }
    void announce(const QString& text);

  private:
    QString m_text;
};
