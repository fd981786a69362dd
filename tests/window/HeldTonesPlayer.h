#pragma once

// The alert's tones through the linker's --wrap of playTones (see CMakeLists.txt): played as
// usual, or, once holdTones() has been called, held like a sound device that never takes a
// sample, until releaseHeldTones(). After silenceTones() they end at once, as on a device that
// takes every sample in no time, for tests of the alert that are not about its tones; they play
// again after releaseHeldTones().
void holdTones();
void silenceTones();
void releaseHeldTones();
// How many times the tones were started.
int tonesStarted();
