#pragma once

#include <array>
#include <cstddef>

// The last-crate alert as the user hears it: ten tones of 100 ms rising from 200 Hz in steps of
// 20 Hz. Written out rather than computed, so that a wrong rule in the program shows.
inline constexpr std::array heardAlertFrequenciesHz{200, 220, 240, 260, 280,
                                                    300, 320, 340, 360, 380};
inline constexpr int heardAlertToneMs = 100;
inline constexpr int captureSampleRateHz = 48000;
inline constexpr std::size_t samplesPerHeardAlertTone = 4800; // 100 ms at 48 kHz
