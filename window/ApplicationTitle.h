#pragma once

#include <QString>

// The program file's name up to its first ".", every character after the first in lower case.
QString applicationTitleFor(const QString& programFilePath);
// The title of the running program; it captions the alert and the error boxes.
const QString& applicationTitle();
