#pragma once

#include "media/Tones.h"

#include <cstdint>
#include <vector>

inline constexpr unsigned toneSampleRateHz = 48'000;

// Mono signed 16-bit samples of a sine at the tone's frequency, exactly
// durationMs long, faded in and out over a few milliseconds so that tones
// played back to back do not click. A frequency the sample rate cannot carry
// gives silence of the same length.
std::vector<std::int16_t> toneWaveform(Tone tone);
