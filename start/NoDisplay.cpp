/*
 * Judges from the arguments and the environment alone, so it can run before any QApplication
 * exists. A platform chosen by the user is looked for first and outranks the display variables.
 * The message takes its title from the program path for the same reason.
 */
#include "NoDisplay.h"

#include "window/ApplicationTitle.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace {

bool platformChosen(int argc, const char* const* argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    // Starts at 1 to skip the program's path; only the option is matched, not its value.
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "-platform") == 0 ||
            std::strcmp(argv[index], "--platform") == 0)
            return true;
    }
    return false;
}

} // namespace

bool noDisplayNamed(int argc, const char* const* argv) {
    if (platformChosen(argc, argv))
        return false;
    // A Wayland session may leave WAYLAND_DISPLAY unset: Qt then looks for the compositor's
    // default socket.
    if (qgetenv("XDG_SESSION_TYPE") == "wayland")
        return false;
    // DISPLAY=:0 alone gives false; a variable set to an empty string counts as unset.
    return qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_SOCKET");
}

void printNoDisplayLine(const char* programPath) {
    const QString line =
        applicationTitleFor(QString::fromLocal8Bit(programPath)) +
        QStringLiteral(": no display to show the window on: neither DISPLAY (X11) nor "
                       "WAYLAND_DISPLAY (Wayland) is set. Start it on a desktop, or from the "
                       "source folder with ./run.sh, which shows it on a private Xvfb.\n");
    std::fputs(line.toLocal8Bit().constData(), stderr);
}
