#pragma once

class QWidget;

// How the window appears to screen readers: the window itself as a window, the info panel as a
// panel inside it, the bar as a read-only indicator, the count announcer as a notification.
// Call before the window's controls are created: an interface, once made, is kept for the
// object's life.
void installWindowAccessibility();

// Leaves a purely decorative control of the window out of what screen readers are shown.
void leaveOutOfAccessibleTree(QWidget& decoration);
