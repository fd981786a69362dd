// Runs with ALSA_CONFIG_PATH pointing at alsa-missing.conf: the default sound
// device cannot be opened, as on a machine without a sound card.
#include "Tones.h"

#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

namespace {

TEST(TonesNoDeviceTest, AlertStillTakesItsFullTimeSilently) {
    std::array<Tone, 10> tones{};
    for (int i = 1; i <= 10; ++i)
        tones[i - 1] = Tone{20 * i + 180, 100};
    StderrCapture stderrCapture;

    const auto start = std::chrono::steady_clock::now();
    PlayTones(tones);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
    EXPECT_EQ(stderrCapture.Take(), "");
}

TEST(TonesNoDeviceTest, BeepStillTakesItsDuration) {
    StderrCapture stderrCapture;

    const auto start = std::chrono::steady_clock::now();
    Beep(300, 150);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_GE(elapsed, std::chrono::milliseconds(150));
    EXPECT_EQ(stderrCapture.Take(), "");
}

} // namespace
