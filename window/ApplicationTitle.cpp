#include "ApplicationTitle.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ApplicationTitleFor(const QString& programFilePath) {
    const QString fileName = QFileInfo(programFilePath).fileName();
    const QString name = fileName.left(fileName.indexOf(u'.'));
    return name.left(1) + name.mid(1).toLower();
}

const QString& ApplicationTitle() {
    static const QString title = ApplicationTitleFor(QCoreApplication::applicationFilePath());
    return title;
}
