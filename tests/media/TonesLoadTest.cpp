// Runs with ALSA_CONFIG_PATH pointing at alsa-file.conf, whose device takes the samples at once.
#include "media/Tones.h"

#include <gtest/gtest.h>

#include <array>

#include <dlfcn.h>

namespace {

bool alsaIsLoaded() {
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return false;
    dlclose(library);
    return true;
}

} // namespace

TEST(TonesLoadTest, SoundLibraryIsLoadedOnlyByTheFirstTone) {
    EXPECT_FALSE(alsaIsLoaded());
    playTones(std::array{Tone{440, 10}});
    EXPECT_TRUE(alsaIsLoaded());
}
