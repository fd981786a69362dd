#include "WaylandLibraryEntry.h"

#ifdef FLASCHOMAT_RASTER_WAYLAND
#include <QtPlugin>

// Registered as the library loads, which the program does before its window is first shown,
// when Qt's Wayland plug-in looks for the buffer integration the program has named.
Q_IMPORT_PLUGIN(RasterBufferIntegrationPlugin)
#endif

#ifdef FLASCHOMAT_WAYLAND_READS
#include "start/wayland/WaylandReads.h"

#include <chrono>

// Left out for the Qt releases that need no reads; the program then finds no such entry.
extern "C" __attribute__((visibility("default"))) void
flaschomatFinishWaylandReads(long long limitMs) noexcept {
    finishWaylandReads(std::chrono::milliseconds(limitMs));
}
#endif
