#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Decodes a baseline or progressive JFIF stream with libjpeg. Anything libjpeg
// complains about, even a mere warning such as a truncated stream, makes the
// result empty rather than a partly grey picture.
std::optional<QImage> DecodeJpeg(const QByteArray& jpegData);
