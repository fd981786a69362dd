#pragma once

#include "WaylandLibraryEntry.h"

#include <chrono>
#include <string>

// The program's own Wayland library (its buffer integration without OpenGL and the reads that let
// Qt's Wayland plug-in end, each for the Qt releases it is built for), loaded only when Qt runs on
// Wayland: under X11 the program maps no Wayland client library at all.
//
// It is looked for by its full path only, from the program's own: in the program's private library
// folder as installed, else beside the program as in the build tree; never through a search path
// the environment can change.
class WaylandLibrary {
  public:
    // Before QApplication is made: names the program's buffer integration to Qt when its library
    // is installed, under the Qt release it was built for, unless the user has chosen one. Set now
    // rather than once the platform is known, as Qt's threads may read the environment by then;
    // under X11 nothing reads it.
    WaylandLibrary();
    WaylandLibrary(const WaylandLibrary&) = delete;
    WaylandLibrary& operator=(const WaylandLibrary&) = delete;

    // After QApplication is made, before a window is shown: loads the library on Wayland.
    void loadOnWayland();

    // finishWaylandReads (WaylandReads.h) when the library is loaded and holds it; nothing
    // otherwise.
    void finishReads(std::chrono::milliseconds limit) const;

  private:
    std::string m_path;
    // Whether the constructor named the program's integration to Qt (not the user).
    bool m_selectedRasterBuffers = false;
    FlaschomatFinishWaylandReads m_finishReads = nullptr;
};
