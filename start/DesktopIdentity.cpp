#include "start/DesktopIdentity.h"

#include "media/PngPicture.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

namespace {

QIcon programIcon() {
    return QIcon(QPixmap::fromImage(readPngPicture(QStringLiteral(":/icons/flaschomat-32.png"))));
}

} // namespace

void prepareApplication() {
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Flaschomat"));
}
