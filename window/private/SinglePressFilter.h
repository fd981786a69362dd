#pragma once

#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

// One press, one action: a key held down on a button acts once. Qt marks only some of a held
// key's repeats, so a press of a key that is still down, or one that shares its timestamp with
// the release before it, counts as a repeat too (see isRepeatedPress).
class SinglePressFilter : public QObject {
  public:
    // What the window system's own events say of a press: a fresh one (true), a repeat of a key
    // held down (false), or nothing (empty); see serverSentFreshPress.
    using FreshPressCheck = std::function<std::optional<bool>(const QKeyEvent& press)>;

    // Where the check says something, it decides: two presses sent within a millisecond then
    // count twice. Elsewhere the rules of isRepeatedPress decide alone.
    explicit SinglePressFilter(FreshPressCheck windowSystemSaysFresh, QObject* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // On X11 a repeat may come as a press without a release before it, or, where the server sends
    // the releases too, as a release and a press with the same timestamp, which a person's release
    // and new press never share; the accessibility bridge's copies carry no timestamp.
    bool isRepeatedPress(const QKeyEvent& press);

    FreshPressCheck m_windowSystemSaysFresh;
    // Keys pressed and not yet released, as Qt::Key values.
    QSet<int> m_keysDown;
    // The key event seen last, when it was a release that may be the first half of a repeat.
    struct Release {
        int key = 0;
        quint64 timestamp = 0;
    };
    std::optional<Release> m_lastRelease;
};
