#pragma once

class QApplication;

// A key held down on a button acts once, in every window of the application: installs the filter
// that drops a held key's repeated presses (SinglePressFilter) and, on X11, asks the server to
// send those repeats in the form the filter tells apart best (DetectableKeyRepeat). Call once,
// after the application is made and before a window takes keys; the filter lives as long as the
// application.
void makeHeldKeysActOnce(QApplication& application);
