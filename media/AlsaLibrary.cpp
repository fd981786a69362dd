#include "AlsaLibrary.h"

#include <dlfcn.h>

namespace {

template <typename Function> bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// libasound prints its complaints straight to stderr ("ALSA lib pcm.c: ... Unknown PCM default")
// when there is no sound card; a machine without sound is normal for us and nothing the user
// should see in a terminal.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

const AlsaLibrary* loadAlsaLibrary() {
    // Never closed: the library stays for the later alerts of the run.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    static AlsaLibrary alsa{};
    const bool complete =
        resolve(library, "snd_lib_error_set_handler", alsa.lib_error_set_handler) &&
        resolve(library, "snd_pcm_open", alsa.pcm_open) &&
        resolve(library, "snd_pcm_nonblock", alsa.pcm_nonblock) &&
        resolve(library, "snd_pcm_set_params", alsa.pcm_set_params) &&
        resolve(library, "snd_pcm_writei", alsa.pcm_writei) &&
        resolve(library, "snd_pcm_recover", alsa.pcm_recover) &&
        resolve(library, "snd_pcm_drain", alsa.pcm_drain) &&
        resolve(library, "snd_pcm_close", alsa.pcm_close);
    if (!complete)
        return nullptr;
    alsa.lib_error_set_handler(ignoreAlsaMessage);
    return &alsa;
}

} // namespace

const AlsaLibrary* alsaLibrary() {
    static const AlsaLibrary* const alsa = loadAlsaLibrary();
    return alsa;
}
