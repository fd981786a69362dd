#pragma once

#include "media/Tones.h"

#include <QString>

#include <array>

class QWidget;

inline constexpr int alertToneCount = 10;
inline constexpr int alertToneDurationMs = 100;

// Ten tones rising from 200 Hz in steps of 20 Hz.
constexpr std::array<Tone, alertToneCount> lastCrateTones() {
    std::array<Tone, alertToneCount> tones{};
    for (int i = 1; i <= alertToneCount; ++i)
        tones[i - 1] = Tone{20 * i + 180, alertToneDurationMs};
    return tones;
}

inline const QString lastCrateWarning =
    QStringLiteral("ACHTUNG!!!! Die letzte Kiste KRUGWALD wurde soeben angebrochen. Denken Sie "
                   "daran, Nachschub zu besorgen!");

// Plays the tones, then shows the warning and returns when the user has dismissed it. The window
// is repainted first, so that the new count is on screen while the tones play. While they play,
// the event loop runs for everything but the user's input, which waits for the warning, and
// the window does not close. A sound device that takes more than about two seconds is left
// behind and the warning shown; when the application quits during the tones, no warning is
// shown. Input is held back for the whole alert (AlertHoldsInput).
void runLastCrateAlert(QWidget& window);
