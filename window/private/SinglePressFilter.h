#pragma once

#include <QObject>
#include <QSet>

#include <optional>

class QKeyEvent;
class QWidget;

// One press, one action: a key held down on a button acts once. Qt marks only some of a held
// key's repeats, so a press of a key that is still down, or one that shares its timestamp with
// the release before it, counts as a repeat too (see isRepeatedPress).
class SinglePressFilter : public QObject {
  public:
    explicit SinglePressFilter(QObject* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // On X11 a repeat may come as a press without a release before it, or as a release and a press
    // with the same timestamp, which no real release and new press share; the accessibility
    // bridge's copies carry no timestamp.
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
