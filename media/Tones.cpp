#include "media/Tones.h"

#include "AlsaLibrary.h"
#include "TonesWaveform.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr unsigned latencyUs = 100'000;

// Opened without blocking: a device that another program holds fails at once (EBUSY) instead of
// freezing the window until it is free. The writes then block as usual, so that the tones keep
// their length.
snd_pcm_t* openDefaultDevice(const AlsaLibrary& alsa) {
    snd_pcm_t* pcm = nullptr;
    if (alsa.pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    if (alsa.pcm_nonblock(pcm, 0) < 0 ||
        alsa.pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                            toneSampleRateHz, 1, latencyUs) < 0) {
        alsa.pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

bool writeAll(const AlsaLibrary& alsa, snd_pcm_t* pcm, const std::vector<std::int16_t>& samples) {
    std::size_t written = 0;
    while (written < samples.size()) {
        const snd_pcm_sframes_t result =
            alsa.pcm_writei(pcm, samples.data() + written, samples.size() - written);
        if (result < 0) {
            if (alsa.pcm_recover(pcm, static_cast<int>(result), 1) < 0)
                return false;
            continue;
        }
        written += static_cast<std::size_t>(result);
    }
    return true;
}

} // namespace

void playTones(std::span<const Tone> tones) {
    const auto start = std::chrono::steady_clock::now();
    std::chrono::milliseconds total{0};
    for (const Tone& tone : tones)
        total += std::chrono::milliseconds(std::max(tone.durationMs, 0));

    const AlsaLibrary* alsa = alsaLibrary();
    if (snd_pcm_t* pcm = alsa != nullptr ? openDefaultDevice(*alsa) : nullptr) {
        for (const Tone& tone : tones) {
            if (!writeAll(*alsa, pcm, toneWaveform(tone)))
                break;
        }
        alsa->pcm_drain(pcm);
        alsa->pcm_close(pcm);
    }
    // A null or file device takes the samples at once, and without a device or
    // without libasound nothing plays at all: the caller still gets the full
    // duration.
    std::this_thread::sleep_until(start + total);
}
