#pragma once

#include <functional>

// Runs an action when the display goes away, before the toolkit ends the program.
//
// Qt gives no signal for it. When the X server dies, the xcb plug-in warns "The X11 connection
// broke ..." and calls exit(1); when the Wayland compositor dies, the wayland plug-in warns "The
// Wayland connection broke ..." and calls _exit(1), on the main thread or on its own event
// thread, often on both at once. The warning is the one moment the program still gets, so this
// installs a message handler, chained to the one before, that runs the action once on the first
// such warning. A warning on another thread waits there until the action has finished, so that
// the program does not end in the middle of it.
//
// One instance at a time; the previous message handler is back when it goes.
class DisplayLossHook {
  public:
    explicit DisplayLossHook(std::function<void()> action);
    ~DisplayLossHook();
    DisplayLossHook(const DisplayLossHook&) = delete;
    DisplayLossHook& operator=(const DisplayLossHook&) = delete;
};
