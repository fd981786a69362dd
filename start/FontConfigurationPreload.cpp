#include "FontConfigurationPreload.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

FontConfigurationPreload::FontConfigurationPreload() {
    try {
        m_reader = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // Without a thread Qt reads the configuration itself, as it would anyway.
    }
}

FontConfigurationPreload::~FontConfigurationPreload() {
    wait();
}

void FontConfigurationPreload::wait() {
    if (m_reader.joinable())
        m_reader.join();
}
