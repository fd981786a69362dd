#pragma once

#include "media/Tones.h"

#include <chrono>
#include <span>

class AlertHoldsInput;

enum class TonesWait {
    ended,       // the tones have been played
    timedOut,    // the sound device took longer than the limit; its player is left behind
    playerStuck, // the player of an earlier alert is still stuck, so no other was started
    interrupted, // the application is quitting
};

// Plays the tones on a thread of their own and runs the event loop inside the alert, without the
// user's input, until they have ended, the time limit has passed or the application quits. The
// player thread is never waited for: a sound device that hangs (a sound server that stopped, a
// pipe nobody reads) may keep it for good, and while it does, no further player is started.
TonesWait playTonesWithTimeLimit(std::span<const Tone> tones, std::chrono::milliseconds limit,
                                 const AlertHoldsInput& alert);
