// Runs with ALSA_CONFIG_PATH pointing at alsa-file.conf: the default device
// writes what it is given to the file named in FLASCHOMAT_TONE_CAPTURE.
#include "media/Tones.h"

#include "AlertToneList.h"
#include "SignalMeasure.h"
#include "StderrCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t samplesPerTone = samplesPerHeardAlertTone;

std::vector<std::int16_t> readSamples(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Two bytes make one sample and an odd last byte is dropped: 5 bytes give 2 samples. With
    // none, the copy below is skipped, as data() may then be null.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes.size()) / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

// Each test gets its own temporary directory, so no test reads samples that another one played.
class TonesPlaybackTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tempDir_.isValid());
        capturePath_ = tempDir_.filePath("tones.raw");
        // Must be set before a test plays anything. The final 1 replaces the path left by the
        // previous test, and setenv copies the value, so the temporary byte array may go.
        setenv("FLASCHOMAT_TONE_CAPTURE", QFile::encodeName(capturePath_).constData(), 1);
    }

    QTemporaryDir tempDir_;
    QString capturePath_;
};

TEST_F(TonesPlaybackTest, AlertPlaysTenTonesBackToBackForAtLeastOneSecond) {
    const std::array<Tone, 10> tones = alertTones();
    StderrCapture stderrCapture;

    const auto start = std::chrono::steady_clock::now();
    playTones(tones);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(stderrCapture.take(), "");
    EXPECT_GE(elapsed, std::chrono::milliseconds(1000));

    const std::vector<std::int16_t> samples = readSamples(capturePath_);
    // An exact count: a gap between tones, padding at the end or a cut last tone would all change
    // it.
    ASSERT_EQ(samples.size(), std::size_t{10 * samplesPerTone});
    const std::span<const std::int16_t> all(samples);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "tone " << i + 1);
        const auto tone = all.subspan(i * samplesPerTone, samplesPerTone);
        // Leaves out 480 samples, 10 ms at 48000 Hz, at either end so that the fades do not
        // disturb the frequency measurement. The tolerance is one percent, 2 Hz for a 200 Hz tone.
        const auto middle = tone.subspan(480, samplesPerTone - 2 * 480);
        const double expectedHz = heardAlertFrequenciesHz[i];
        EXPECT_NEAR(measureFrequencyHz(middle, 48000), expectedHz, expectedHz * 0.01);
        // Faded to silence exactly at the tone's edges, loud in between:
        // each tone fills its 100 ms and the next one follows without a gap.
        EXPECT_LE(peakAmplitude(tone.first(2)), 200);
        EXPECT_LE(peakAmplitude(tone.last(2)), 200);
        // Ten blocks of 480 samples cover the 100 ms tone. The first and last blocks contain the
        // fades and must still get loud, which limits how long a fade may be.
        for (std::size_t block = 0; block < 10; ++block)
            EXPECT_GT(peakAmplitude(tone.subspan(block * 480, 480)), 3000) << "block " << block;
    }
}

TEST_F(TonesPlaybackTest, OneTonePlaysForItsDuration) {
    const auto start = std::chrono::steady_clock::now();
    playTones(std::array{Tone{440, 250}});
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_GE(elapsed, std::chrono::milliseconds(250));
    const std::vector<std::int16_t> samples = readSamples(capturePath_);
    // 48 samples per millisecond, so 12000 for this tone.
    ASSERT_EQ(samples.size(), std::size_t{48 * 250});
    EXPECT_NEAR(measureFrequencyHz(samples, 48000), 440, 4.4);
}

TEST_F(TonesPlaybackTest, NoTonesReturnAtOnceAndPlayNothing) {
    playTones({});

    // An absent capture file and an empty one both read as no samples, so either satisfies this.
    EXPECT_TRUE(readSamples(capturePath_).empty());
}

} // namespace
