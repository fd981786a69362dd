#include "ApplicationIdentity.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

QString ApplicationTitleFor(const QString& programFilePath) {
    const QString fileName = QFileInfo(programFilePath).fileName();
    const QString name = fileName.left(fileName.indexOf(u'.'));
    return name.left(1) + name.mid(1).toLower();
}

const QString& ApplicationTitle() {
    static const QString title = ApplicationTitleFor(QCoreApplication::applicationFilePath());
    return title;
}

namespace {

// Naming the format and turning off detection keeps Qt from loading and asking every image
// plug-in whether it knows the file: PNG is built into Qt.
QIcon ProgramIcon() {
    QImageReader reader(QStringLiteral(":/icons/flaschomat-32.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

} // namespace

void PrepareApplication() {
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Flaschomat"));
}
