#pragma once

// The alert's tones through the linker's --wrap of playTones (see CMakeLists.txt): played as
// usual, or, once holdTones() has been called, held like a sound device that never takes a
// sample, until releaseHeldTones().
void holdTones();
void releaseHeldTones();
// How many times the tones were started.
int tonesStarted();
