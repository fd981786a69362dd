// Runs with ALSA_CONFIG_PATH pointing at alsa-missing.conf: the default sound
// device cannot be opened, as on a machine without a sound card.
#include "media/Tones.h"

#include "AlertToneList.h"
#include "RowName.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>

namespace {

struct SilentCase {
    const char* name;
    std::function<void()> play;
    std::chrono::milliseconds duration;
};

// GoogleTest finds this by argument-dependent lookup, so it must share the namespace of
// SilentCase.
void PrintTo(const SilentCase& row, std::ostream* out) {
    *out << row.name;
}

constexpr std::array oneTone{Tone{300, 150}};

const SilentCase silentCases[] = {
    {"Alert", [] { playTones(alertTones()); }, std::chrono::milliseconds(1000)},
    {"OneTone", [] { playTones(oneTone); }, std::chrono::milliseconds(150)},
};

class TonesNoDeviceTest : public testing::TestWithParam<SilentCase> {};

TEST_P(TonesNoDeviceTest, StillTakesItsFullTimeSilently) {
    // The capture must begin before the tones play, or complaints about the device that cannot be
    // opened would miss it.
    StderrCapture stderrCapture;

    const auto start = std::chrono::steady_clock::now();
    GetParam().play();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // Only a lower bound, since a busy machine may take longer. The alert's ten tones of 100 ms
    // add up to 1000 ms, so playback that gave up early would fall short.
    EXPECT_GE(elapsed, GetParam().duration);
    EXPECT_EQ(stderrCapture.take(), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, TonesNoDeviceTest, testing::ValuesIn(silentCases), RowName());

} // namespace
