#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Decodes a baseline or progressive JFIF stream with libjpeg. Anything libjpeg
// complains about, even a mere warning such as a truncated stream, makes the
// result empty rather than a partly grey picture. The picture is in
// QImage::Format_RGB32, the format a QPixmap holds on the screen.
std::optional<QImage> decodeJpeg(const QByteArray& jpegData);
