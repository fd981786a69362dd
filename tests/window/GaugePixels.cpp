/*
 * Reads a picture of a gauge back into numbers: it checks the one-pixel frame, measures the fill
 * along one row, then uses that width to decide which text colour to expect at each inner pixel.
 */
#include "GaugePixels.h"

#include <algorithm>

namespace {

QColor inverseOf(const QColor& colour) {
    return QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
}

} // namespace

GaugePixels measureGauge(const QImage& picture, const QColor& fill) {
    // RGB32 has no alpha, so the exact colour comparisons below depend on red, green and blue
    // alone.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    GaugePixels pixels;

    pixels.frameIsBlack = true;
    for (int x = 0; x <= right; ++x)
        pixels.frameIsBlack &=
            image.pixelColor(x, 0) == Qt::black && image.pixelColor(x, bottom) == Qt::black;
    for (int y = 0; y <= bottom; ++y)
        pixels.frameIsBlack &=
            image.pixelColor(0, y) == Qt::black && image.pixelColor(right, y) == Qt::black;

    // The first inner row lies above the text.
    while (1 + pixels.fillWidth < right && image.pixelColor(1 + pixels.fillWidth, 1) == fill)
        ++pixels.fillWidth;

    const QColor inverse = inverseOf(fill);
    // These start values are outside any match; `last` staying -1 means no text was found.
    int left = right;
    int last = -1;
    for (int y = 1; y < bottom; ++y) {
        for (int x = 1; x < right; ++x) {
            const QColor colour = image.pixelColor(x, y);
            // With a fillWidth of 10, columns 1 to 10 count as filled.
            const bool filled = x < 1 + pixels.fillWidth;
            if (filled && colour != fill)
                ++pixels.inkPixelsOverFill;
            // Blended edge pixels match neither colour, so over the fill they count as ink but not
            // as text.
            const bool text = filled ? colour == inverse : colour == Qt::black;
            if (!text)
                continue;
            ++(filled ? pixels.textPixelsOverFill : pixels.textPixelsOverWhite);
            left = std::min(left, x);
            last = std::max(last, x);
        }
    }
    if (last >= 0)
        pixels.textCentreX = (left + last) / 2;
    return pixels;
}
