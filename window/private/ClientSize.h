#pragma once

class QSize;
class QWidget;

// Gives the window the size of its content and keeps the user from changing it. A compositor may
// still maximize or tile it, and on Wayland a maximized window must then take exactly the size
// it is given: Qt would hold it to its maximum size and the compositor end the connection for
// the mismatch. There the window therefore has no maximum size. Its controls keep their places
// from the top-left corner at any size.
void fixClientSize(QWidget& window, const QSize& size);
