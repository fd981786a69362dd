#include "media/PngPicture.h"

#include <QImageReader>
#include <QString>

// Naming the format and turning off detection keeps Qt from loading and asking every image
// plug-in whether it knows the file: PNG is built into Qt.
QImage readPngPicture(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
