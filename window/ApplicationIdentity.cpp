#include "ApplicationIdentity.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

QString ApplicationTitleFor(const QString& programFilePath) {
    const QString fileName = QFileInfo(programFilePath).fileName();
    const QString name = fileName.left(fileName.indexOf(u'.'));
    return name.left(1) + name.mid(1).toLower();
}

const QString& ApplicationTitle() {
    static const QString title = ApplicationTitleFor(QCoreApplication::applicationFilePath());
    return title;
}

void PrepareApplication() {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/flaschomat-32.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Flaschomat"));
}
