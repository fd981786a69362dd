#pragma once

#include "AlertTones.h"
#include "media/Tones.h"

#include <array>

// The alert's ten tones, from the table written out in the tests.
inline std::array<Tone, heardAlertFrequenciesHz.size()> alertTones() {
    std::array<Tone, heardAlertFrequenciesHz.size()> tones{};
    for (std::size_t i = 0; i < tones.size(); ++i)
        tones[i] = Tone{heardAlertFrequenciesHz[i], heardAlertToneMs};
    return tones;
}
