/*
 * Turns a tone into samples: the duration fixes their number, and a sine, scaled by a linear fade
 * at both ends, fills them.
 */
#include "TonesWaveform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int fadeMs = 5;
constexpr double amplitude = 0.3 * 32767;

} // namespace

std::vector<std::int16_t> toneWaveform(Tone tone) {
    if (tone.durationMs <= 0)
        return {};
    // Multiplied in 64 bits, since durations above 44739 ms would overflow a 32-bit int; 250 ms
    // gives 12000 frames.
    const auto frames =
        static_cast<std::size_t>(std::int64_t{toneSampleRateHz} * tone.durationMs / 1000);
    std::vector<std::int16_t> samples(frames, 0);
    if (tone.frequencyHz <= 0 || tone.frequencyHz >= static_cast<int>(toneSampleRateHz / 2))
        return samples;

    // Normally 240 frames; capped at half the tone so that the fades never overlap: 4 ms has 192
    // frames and fades over 96.
    const std::size_t fadeFrames =
        std::min<std::size_t>(toneSampleRateHz * fadeMs / 1000, frames / 2);
    const double radiansPerFrame = 2 * std::numbers::pi * tone.frequencyHz / toneSampleRateHz;
    for (std::size_t i = 0; i < frames; ++i) {
        // Zero at the first and last frame, so both are silent.
        const std::size_t edgeDistance = std::min(i, frames - 1 - i);
        const double envelope = edgeDistance < fadeFrames ? static_cast<double>(edgeDistance) /
                                                                static_cast<double>(fadeFrames)
                                                          : 1.0;
        samples[i] = static_cast<std::int16_t>(
            std::lround(amplitude * envelope * std::sin(radiansPerFrame * static_cast<double>(i))));
    }
    return samples;
}
