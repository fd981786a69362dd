#include "AlertCalls.h"

#include "media/Tones.h"

TimedCall playTonesTime;

// The symbol of playTones(std::span<const Tone>) with the --wrap prefixes; bench/CMakeLists.txt
// passes the matching --wrap option.
void realPlayTones(std::span<const Tone> tones) asm(
    "__real__Z9playTonesSt4spanIK4ToneLm18446744073709551615EE");
void wrappedPlayTones(std::span<const Tone> tones) asm(
    "__wrap__Z9playTonesSt4spanIK4ToneLm18446744073709551615EE");

void wrappedPlayTones(std::span<const Tone> tones) {
    timed(playTonesTime, [&] { realPlayTones(tones); });
}
