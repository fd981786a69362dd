#pragma once

#include <QAccessible>

class QWidget;

// How the window appears to screen readers: the window itself as a window, the info panel as a
// panel inside it, the bar as a read-only indicator, the count announcer as a notification.
// Call before the window's controls are created: an interface, once made, is kept for the
// object's life.
void installWindowAccessibility();

// Leaves a purely decorative control of the window out of what screen readers are shown.
void leaveOutOfAccessibleTree(QWidget& decoration);

// While it lives, a change of the bar's value is not passed on to screen readers, which speak
// it unasked, whatever the user is doing. Other events pass: a label's new name keeps what a
// screen reader holds of the window true, and is spoken only for the focused control, which a
// label never is.
class HeldBackValueChanges {
  public:
    HeldBackValueChanges();
    ~HeldBackValueChanges();
    HeldBackValueChanges(const HeldBackValueChanges&) = delete;
    HeldBackValueChanges& operator=(const HeldBackValueChanges&) = delete;

  private:
    QAccessible::UpdateHandler m_previous;
};
