#pragma once

#include <QtGlobal>

#include <optional>

// On X11, asks the server to send the repeats of a held key as presses alone, without the release
// before each (XKB's detectable auto-repeat), for the program's own connection. Qt then passes
// them on as presses of a key that is still down, which SinglePressFilter drops, also when they
// reach it as the accessibility bridge's copies, which carry no timestamp. Elsewhere it does
// nothing. Call once, after the application is made.
void askForDetectableKeyRepeat();

// Whether the X server's own event for a key press that Qt passes on (its key code and time) was
// a fresh press, after a release of that key, or a repeat of a key held down. Qt takes a release
// and a press of one millisecond for a repeat, as it must where the server sends a release before
// each repeat; once the server has granted detectable repeats, its events tell a repeat from two
// quick presses (a macro tool, voice control, switch access) for sure. Empty off X11, before or
// without that grant, and for a press the server's events did not show.
std::optional<bool> serverSentFreshPress(quint32 keyCode, quint64 timestamp);
