#include "WaylandLibraryEntry.h"

#include "WaylandReads.h"

#ifdef FLASCHOMAT_RASTER_WAYLAND
#include <QtPlugin>

// Registered as the library loads, which the program does before its window is first shown,
// when Qt's Wayland plug-in looks for the buffer integration the program has named.
Q_IMPORT_PLUGIN(RasterBufferIntegrationPlugin)
#endif

#include <chrono>

extern "C" __attribute__((visibility("default"))) void
flaschomatFinishWaylandReads(long long limitMs) noexcept {
    finishWaylandReads(std::chrono::milliseconds(limitMs));
}
