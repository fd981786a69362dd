#include "WaylandLibrary.h"

#include <QtGlobal>

#include <gtest/gtest.h>

// No Wayland library lies beside this test: Qt is then left to its own buffer integration,
// which a name it cannot find would take away.
TEST(WaylandLibrary, WithoutTheLibraryQtKeepsItsOwnIntegration) {
    const char* variable = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";
    qunsetenv(variable);
    const WaylandLibrary wayland;
    EXPECT_FALSE(qEnvironmentVariableIsSet(variable));
}
