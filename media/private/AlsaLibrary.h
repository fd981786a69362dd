#pragma once

#include <alsa/asoundlib.h>

// The few libasound functions the tones need. The library is opened at the first tone rather
// than linked, so that a start-up, which plays nothing, neither loads nor relocates it.
struct AlsaLibrary {
    decltype(&snd_lib_error_set_handler) lib_error_set_handler;
    decltype(&snd_pcm_open) pcm_open;
    decltype(&snd_pcm_nonblock) pcm_nonblock;
    decltype(&snd_pcm_set_params) pcm_set_params;
    decltype(&snd_pcm_writei) pcm_writei;
    decltype(&snd_pcm_recover) pcm_recover;
    decltype(&snd_pcm_drain) pcm_drain;
    decltype(&snd_pcm_close) pcm_close;
};

// Opens libasound on the first call and keeps it for the rest of the run. Null when the library
// or one of its functions is missing: the program then has no sound, as without a sound card.
const AlsaLibrary* alsaLibrary();
