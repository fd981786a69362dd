#pragma once

// On X11, asks the server to send the repeats of a held key as presses alone, without the release
// before each (XKB's detectable auto-repeat), for the program's own connection. Qt then passes
// them on as presses of a key that is still down, which SinglePressFilter drops, also when they
// reach it as the accessibility bridge's copies, which carry no timestamp. Elsewhere it does
// nothing.
void askForDetectableKeyRepeat();
