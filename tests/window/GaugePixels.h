#pragma once

#include <QColor>
#include <QImage>

inline const QColor green(0, 128, 0);
inline const QColor yellow(255, 255, 0);
inline const QColor red(255, 0, 0);

// How a picture of the bar looks along its first inner row and over its text.
struct GaugePixels {
    int fillWidth = 0; // pixels of the fill colour from the left inner edge
    bool frameIsBlack = false;
    int textPixelsOverWhite = 0; // black pixels in the white part
    int textPixelsOverFill = 0;  // pixels of the fill's inverse in the filled part
    int inkPixelsOverFill = 0;   // pixels of any other colour than the fill's in the filled part
    int textCentreX = -1;        // middle of all text pixels, or -1 without text
};
GaugePixels measureGauge(const QImage& picture, const QColor& fill);
