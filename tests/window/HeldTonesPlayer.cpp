#include "HeldTonesPlayer.h"

#include "Tones.h"

#include <condition_variable>
#include <mutex>

namespace {

struct HeldState {
    std::mutex lock;
    std::condition_variable released;
    bool holding = false;
    int started = 0;
};

// Never destroyed: a held player thread may still wait on it while the process ends.
HeldState& state() {
    static auto* held = new HeldState;
    return *held;
}

} // namespace

// The symbol of playTones(std::span<const Tone>) with the --wrap prefixes.
void realPlayTones(std::span<const Tone> tones) asm(
    "__real__Z9playTonesSt4spanIK4ToneLm18446744073709551615EE");
void wrappedPlayTones(std::span<const Tone> tones) asm(
    "__wrap__Z9playTonesSt4spanIK4ToneLm18446744073709551615EE");

void wrappedPlayTones(std::span<const Tone> tones) {
    HeldState& held = state();
    {
        std::unique_lock lock(held.lock);
        ++held.started;
        if (held.holding) {
            held.released.wait(lock, [&held] { return !held.holding; });
            return;
        }
    }
    realPlayTones(tones);
}

void holdTones() {
    const std::lock_guard lock(state().lock);
    state().holding = true;
}

void releaseHeldTones() {
    {
        const std::lock_guard lock(state().lock);
        state().holding = false;
    }
    state().released.notify_all();
}

int tonesStarted() {
    const std::lock_guard lock(state().lock);
    return state().started;
}
