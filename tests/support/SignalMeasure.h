#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

// Frequency from the first and last rising zero crossing, each placed between
// two samples by linear interpolation: precise to far better than 1 % over a
// few dozen periods. Returns 0 for fewer than two crossings.
inline double measureFrequencyHz(std::span<const std::int16_t> samples, double sampleRateHz) {
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double before = samples[i - 1];
        const double after = samples[i];
        if (before < 0 && after >= 0) {
            const double at = static_cast<double>(i - 1) + (-before) / (after - before);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    return (crossings - 1) * sampleRateHz / (last - first);
}

inline int peakAmplitude(std::span<const std::int16_t> samples) {
    int peak = 0;
    for (const std::int16_t sample : samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
}
