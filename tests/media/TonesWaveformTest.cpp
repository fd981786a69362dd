/*
 * Checks the samples that toneWaveform computes for a Tone, without playing them. One
 * parameterized suite measures audible tones for length, pitch, level and faded ends; the other
 * feeds frequencies that cannot sound and durations that are not positive, and expects silence of
 * the right length or no samples. A separate test covers a tone too short for two full fades.
 * Lengths throughout follow from 48 samples per millisecond.
 */
#include "TonesWaveform.h"

#include "RowName.h"

#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <ostream>
#include <span>

namespace {

constexpr int fullAmplitude = 9830; // 0.3 of full scale

struct AudibleCase {
    const char* name;
    Tone tone;
};

void PrintTo(const AudibleCase& row, std::ostream* out) {
    *out << row.name;
}

class AudibleToneTest : public testing::TestWithParam<AudibleCase> {};

TEST_P(AudibleToneTest, HasExactLengthPitchAndSoftEdges) {
    const Tone tone = GetParam().tone;
    const std::vector<std::int16_t> samples = toneWaveform(tone);

    ASSERT_EQ(samples.size(), static_cast<std::size_t>(48 * tone.durationMs));
    const std::span<const std::int16_t> all(samples);
    // The subtraction below needs tones longer than 20 ms, or the unsigned length would wrap. The
    // shortest row, 30 ms, has 1440 samples and keeps 480 in the middle.
    const std::size_t edge = 48 * 10; // beyond the fade
    EXPECT_NEAR(measureFrequencyHz(all.subspan(edge, all.size() - 2 * edge), 48000),
                tone.frequencyHz, tone.frequencyHz * 0.001);
    // The samples need not hit the crest of the wave exactly, hence the tolerance.
    EXPECT_NEAR(peakAmplitude(all.subspan(edge, all.size() - 2 * edge)), fullAmplitude, 50);
    // The fade brings both ends to (almost) nothing, so that the next tone does
    // not start with a jump.
    EXPECT_LE(peakAmplitude(all.first(2)), fullAmplitude / 100);
    EXPECT_LE(peakAmplitude(all.last(2)), fullAmplitude / 100);
}

INSTANTIATE_TEST_SUITE_P(Tones, AudibleToneTest,
                         testing::Values(AudibleCase{"LowestAlertTone", {200, 100}},
                                         AudibleCase{"HighestAlertTone", {380, 100}},
                                         AudibleCase{"LongConcertA", {440, 1000}},
                                         AudibleCase{"HighShortTone", {5000, 30}}),
                         RowName());

struct SilentCase {
    const char* name;
    Tone tone;
    // A tone that cannot sound still takes its time: -440 Hz for 20 ms gives 960 zero samples. A
    // negative duration counts as zero and gives none.
    std::size_t expectedSamples;
};

void PrintTo(const SilentCase& row, std::ostream* out) {
    *out << row.name;
}

class SilentToneTest : public testing::TestWithParam<SilentCase> {};

TEST_P(SilentToneTest, KeepsItsLengthButIsSilent) {
    const SilentCase& row = GetParam();
    const std::vector<std::int16_t> samples = toneWaveform(row.tone);

    EXPECT_EQ(samples.size(), row.expectedSamples);
    // The rows without samples come through here too, so peakAmplitude has to give 0 for an empty
    // span.
    EXPECT_EQ(peakAmplitude(samples), 0);
}

INSTANTIATE_TEST_SUITE_P(Tones, SilentToneTest,
                         testing::Values(SilentCase{"ZeroFrequency", {0, 100}, 4800},
                                         SilentCase{"NegativeFrequency", {-440, 20}, 960},
                                         SilentCase{"AboveHalfTheSampleRate", {30000, 100}, 4800},
                                         SilentCase{"ZeroDuration", {440, 0}, 0},
                                         SilentCase{"NegativeDuration", {440, -100}, 0}),
                         RowName());

TEST(ToneWaveformTest, VeryShortToneStillFadesBothWays) {
    // 2 ms is shorter than two fades: the envelope must meet in the middle
    // without overshooting.
    const std::vector<std::int16_t> samples = toneWaveform({1000, 2});

    ASSERT_EQ(samples.size(), 96u);
    EXPECT_LE(peakAmplitude(samples), fullAmplitude);
    EXPECT_GT(peakAmplitude(samples), 0);
    // The limit is 491 here against 98 for the longer tones, as the shortened fade climbs more
    // steeply.
    EXPECT_LE(peakAmplitude(std::span(samples).first(2)), fullAmplitude / 20);
}

} // namespace
