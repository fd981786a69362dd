/*
 * Links the static plug-in into the program and names it to Qt.
 */
#include "start/rasterwayland/RasterWaylandBuffers.h"

#include "start/rasterwayland/RasterWaylandSelection.h"

#include <QtPlugin>

Q_IMPORT_PLUGIN(RasterBufferIntegrationPlugin)

void preferRasterWaylandBuffers() {
    selectRasterWaylandBuffers(FLASCHOMAT_PINNED_QT_VERSION);
}
