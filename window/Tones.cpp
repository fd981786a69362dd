#include "Tones.h"

#include "TonesWaveform.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr unsigned latencyUs = 100'000;

// libasound prints its complaints straight to stderr ("ALSA lib pcm.c: ...
// Unknown PCM default") when there is no sound card; a machine without sound
// is normal for us and nothing the user should see in a terminal.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_t* openDefaultDevice() {
    static const bool silenced = (snd_lib_error_set_handler(ignoreAlsaMessage), true);
    (void)silenced;

    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return nullptr;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           toneSampleRateHz, 1, latencyUs) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

bool writeAll(snd_pcm_t* pcm, const std::vector<std::int16_t>& samples) {
    std::size_t written = 0;
    while (written < samples.size()) {
        const snd_pcm_sframes_t result =
            snd_pcm_writei(pcm, samples.data() + written, samples.size() - written);
        if (result < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(result), 1) < 0)
                return false;
            continue;
        }
        written += static_cast<std::size_t>(result);
    }
    return true;
}

} // namespace

void PlayTones(std::span<const Tone> tones) {
    const auto start = std::chrono::steady_clock::now();
    std::chrono::milliseconds total{0};
    for (const Tone& tone : tones)
        total += std::chrono::milliseconds(std::max(tone.DurationMs, 0));

    if (snd_pcm_t* pcm = openDefaultDevice()) {
        for (const Tone& tone : tones) {
            if (!writeAll(pcm, ToneWaveform(tone)))
                break;
        }
        snd_pcm_drain(pcm);
        snd_pcm_close(pcm);
    }
    // A null or file device takes the samples at once, and without a device
    // nothing plays at all: the caller still gets the full duration.
    std::this_thread::sleep_until(start + total);
}

void Beep(int frequencyHz, int durationMs) {
    const Tone tone{frequencyHz, durationMs};
    PlayTones(std::span(&tone, 1));
}
