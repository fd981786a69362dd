#include "AlertCalls.h"

#include "Tones.h"

TimedCall PlayTonesTime;

// The symbol of PlayTones(std::span<const Tone>) with the --wrap prefixes; bench/CMakeLists.txt
// passes the matching --wrap option.
void RealPlayTones(std::span<const Tone> tones) asm(
    "__real__Z9PlayTonesSt4spanIK4ToneLm18446744073709551615EE");
void WrappedPlayTones(std::span<const Tone> tones) asm(
    "__wrap__Z9PlayTonesSt4spanIK4ToneLm18446744073709551615EE");

void WrappedPlayTones(std::span<const Tone> tones) {
    Timed(PlayTonesTime, [&] { RealPlayTones(tones); });
}
