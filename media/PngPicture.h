#pragma once

#include <QImage>

class QString;

// Reads a PNG picture that comes with the program; an empty image when it cannot be read.
QImage readPngPicture(const QString& path);
