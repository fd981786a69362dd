#pragma once

#include <chrono>

// Call after the event loop has returned, before QApplication is destroyed.
//
// Qt's Wayland plug-in (6.4, and still 6.8) reads the connection on two threads of its own, and
// the main thread prepares each read of the first one. When Qt stops that thread before it has
// woken up for a read the main thread prepared, the read is never finished nor cancelled, and the second thread
// waits for it for ever as soon as the compositor sends anything more (an answer to the window's
// last requests, a ping): the clean-up never ends. A program whose clean-up is quick, as this
// one's is, meets that more often on a busy machine.
//
// This makes one exchange with the compositor on the main thread, which waits until every read
// that was prepared is finished, so that Qt's clean-up finds none left. It waits at most limit
// for the compositor's answer, and does nothing off Wayland or on a broken connection.
void finishWaylandReads(std::chrono::milliseconds limit);
