#pragma once

#include <thread>

// Reads the system's font configuration on a thread of its own while Qt connects to the display.
// Reading it is the larger part of Qt's first font lookup, and nothing else in the start needs
// the processor meanwhile. Wait before the first font is looked up: a lookup that came first
// would read the configuration a second time.
class FontConfigurationPreload {
  public:
    FontConfigurationPreload();
    FontConfigurationPreload(const FontConfigurationPreload&) = delete;
    FontConfigurationPreload& operator=(const FontConfigurationPreload&) = delete;
    ~FontConfigurationPreload();

    void wait();

  private:
    std::thread m_reader;
};
