#include "DesktopIdentity.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

namespace {

// Naming the format and turning off detection keeps Qt from loading and asking every image
// plug-in whether it knows the file: PNG is built into Qt.
QIcon programIcon() {
    QImageReader reader(QStringLiteral(":/icons/flaschomat-32.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

} // namespace

void prepareApplication() {
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Flaschomat"));
}
