#include "media/PngPicture.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <png.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// Blue, green, red, alpha in memory is how QImage keeps a 32-bit pixel on a little-endian
// machine; a picture without transparency gets 255 for alpha, as RGB32 wants.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the pixel layout below is little-endian");

// libpng turns a palette picture's rows into colours a byte at a time through several steps;
// read as palette indices and looked up here, the picture takes half the time. The indices
// go to the last quarter of the image's own buffer, which the colours then fill from the front:
// no colour reaches an index before it has been looked up.
bool readPalettePicture(png_image& png, QImage& image) {
    png.format = PNG_FORMAT_BGRA_COLORMAP;
    std::array<std::uint32_t, 256> colours{};
    const std::size_t count = std::size_t{png.width} * png.height;
    uchar* const pixels = image.bits();
    uchar* const indices = pixels + 3 * count;
    if (!png_image_finish_read(&png, nullptr, indices, static_cast<png_int_32>(png.width),
                               colours.data()))
        return false;
    auto* const colour = reinterpret_cast<std::uint32_t*>(pixels);
    for (std::size_t i = 0; i < count; ++i)
        colour[i] = colours[indices[i]];
    return true;
}

} // namespace

// libpng decodes straight into the image in its final format. Qt's own reader would first
// look through its image plug-ins, then hand over a palette image to be converted again.
QImage readPngPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const QByteArray bytes = file.readAll();

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(),
                                          static_cast<png_size_t>(bytes.size())))
        return {};
    const bool transparent = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height),
                 transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The rows of a 32-bit image follow each other without a gap, as the palette reading needs.
    if (image.isNull() || image.bytesPerLine() != image.width() * 4) {
        png_image_free(&png);
        return {};
    }
    if ((png.format & PNG_FORMAT_FLAG_COLORMAP) != 0)
        return readPalettePicture(png, image) ? image : QImage();
    png.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&png, nullptr, image.bits(),
                               static_cast<png_int_32>(image.bytesPerLine()), nullptr))
        return {};
    return image;
}
