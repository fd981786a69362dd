#pragma once

#include <QObject>
#include <QSet>

#include <optional>

class QKeyEvent;
class QWidget;

// One press, one action: a key held down on a button acts once. A keyboard repeats a held key,
// and Qt marks only some of the repeats: on X11 a repeat comes as one more press without a
// release before it and without the mark, and Qt's accessibility bridge passes key events on as
// copies without their timestamp. So a press of a key that is still down counts as a repeat
// too, whatever the event says of itself. And when the X server's release and the press after it
// do not reach Qt together, Qt passes them on as a plain release and press; the server gave both
// the same timestamp, which no real release and new press share. Installed on the application, it
// watches each key event where it is first delivered, at the focused widget, so that it sees the
// event once, and a copy from the accessibility bridge instead of the original it stands for.
// Repeated presses of the keys that press a button are dropped when a button, or a dialog, receives
// them.
class SinglePressFilter : public QObject {
  public:
    explicit SinglePressFilter(QObject* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool isRepeatedPress(const QKeyEvent& press);

    // Keys pressed and not yet released, as Qt::Key values.
    QSet<int> m_keysDown;
    // The key event seen last, when it was a release that may be the first half of a repeat.
    struct Release {
        int key = 0;
        quint64 timestamp = 0;
    };
    std::optional<Release> m_lastRelease;
};
