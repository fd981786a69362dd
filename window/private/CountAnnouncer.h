#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;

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

    // Announces what the label shows when the window becomes the active one and the label shows
    // a count not announced yet: at the first activation, when a screen reader on its own names
    // only the window and the focused button, and after another copy's save changed the count
    // without a word.
    void announceOnActivation(const QLabel& count);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString m_text;
    QPointer<const QLabel> m_count;
};
