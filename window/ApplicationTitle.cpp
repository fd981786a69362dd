/*
 * Forms the program's title from its file name.
 */
#include "window/ApplicationTitle.h"

#include <QCoreApplication>
#include <QFileInfo>

QString applicationTitleFor(const QString& programFilePath) {
    const QString fileName = QFileInfo(programFilePath).fileName();
    // Without a "." the index is -1, and left(-1) keeps the whole name; "FOO.x.y" gives "Foo".
    const QString name = fileName.left(fileName.indexOf(u'.'));
    return name.left(1) + name.mid(1).toLower();
}

const QString& applicationTitle() {
    static const QString title = applicationTitleFor(QCoreApplication::applicationFilePath());
    return title;
}
