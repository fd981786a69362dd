/*
 * Stands in for playTones() at link time, so that tests can let the tones play, block them or skip
 * them. The test's calls set a shared device state under a mutex, and each start of the tones
 * reads it on the thread that plays them.
 */
#include "HeldTonesPlayer.h"

#include "media/Tones.h"

#include <condition_variable>
#include <mutex>

namespace {

enum class Device { playing, holding, silent };

struct HeldState {
    std::mutex lock;
    std::condition_variable released;
    Device device = Device::playing;
    int started = 0;
};

// Never destroyed: a held player thread may still wait on it while the process ends.
HeldState& state() {
    static auto* held = new HeldState;
    return *held;
}

void setDevice(Device device) {
    {
        const std::lock_guard lock(state().lock);
        state().device = device;
    }
    state().released.notify_all();
}

} // namespace

// The symbol of playTones(std::span<const Tone>) with the --wrap prefixes.
void realPlayTones(std::span<const Tone> tones) asm(
    "__real__Z9playTonesSt4spanIK4ToneLm18446744073709551615EE");
void wrappedPlayTones(std::span<const Tone> tones) asm(
    "__wrap__Z9playTonesSt4spanIK4ToneLm18446744073709551615EE");

// Each call counts as started, whatever the device does. The lock is given up before the real
// playing, so setDevice() and tonesStarted() need not wait for the tones to end.
void wrappedPlayTones(std::span<const Tone> tones) {
    HeldState& held = state();
    {
        std::unique_lock lock(held.lock);
        ++held.started;
        if (held.device == Device::silent)
            return;
        if (held.device == Device::holding) {
            // Waiting gives up the lock, so the state can change meanwhile; a held call then
            // returns without playing.
            held.released.wait(lock, [&held] { return held.device != Device::holding; });
            return;
        }
    }
    realPlayTones(tones);
}

void holdTones() {
    setDevice(Device::holding);
}

void silenceTones() {
    setDevice(Device::silent);
}

void releaseHeldTones() {
    setDevice(Device::playing);
}

int tonesStarted() {
    const std::lock_guard lock(state().lock);
    return state().started;
}
