#include "RasterWaylandBuffers.h"

#include <QtGlobal>
#include <QtPlugin>

#include <cstring>

Q_IMPORT_PLUGIN(RasterBufferIntegrationPlugin)

namespace {

constexpr const char* integrationVariable = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";
// The key in RasterBufferIntegration.json.
constexpr const char* integrationKey = "flaschomat-raster";

} // namespace

void preferRasterWaylandBuffers() {
    // The plug-in is built against one Qt release's private layout; under any other, Qt's own
    // integration stays.
    if (std::strcmp(qVersion(), FLASCHOMAT_PINNED_QT_VERSION) != 0)
        return;
    if (qEnvironmentVariableIsSet(integrationVariable))
        return;
    qputenv(integrationVariable, integrationKey);
}
