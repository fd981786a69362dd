#pragma once

#include <span>

struct Tone {
    int frequencyHz;
    int durationMs;
};

// Plays the tones back to back on the default sound device and returns when
// the last one has ended. Without a working sound device it stays silent but
// still takes the full time, so callers can rely on the duration.
void playTones(std::span<const Tone> tones);
