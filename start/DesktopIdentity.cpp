#include "start/DesktopIdentity.h"

#include "media/PngPicture.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

namespace {

// Every size the package installs as a picture, so that a title bar at any scale and a task
// switcher each take the one they need.
constexpr int iconSizes[] = {32, 48, 64, 128};

QIcon programIcon() {
    QIcon icon;
    for (const int size : iconSizes)
        icon.addPixmap(QPixmap::fromImage(
            readPngPicture(QStringLiteral(":/icons/flaschomat-%1.png").arg(size))));
    return icon;
}

} // namespace

void prepareApplication() {
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Flaschomat"));
}
