/*
 * Builds the whole line first, then hands it to stderr in one call, in the locale's encoding.
 */
#include "ErrorLine.h"

#include "window/ApplicationTitle.h"
#include "window/ErrorBox.h"

#include <QString>

#include <cstdio>

void printErrorLine(const QString& errorText) {
    const QString line =
        applicationTitle() + QStringLiteral(": ") + errorBoxText(errorText) + u'\n';
    std::fputs(line.toLocal8Bit().constData(), stderr);
}
