#include "TImage.h"

#include <QPaintEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::setPicture(const QPixmap& picture) {
    m_picture = picture;
    update();
}

// Opaque controls over the picture leave a ragged area to paint. Through such a clip, Qt blends
// the picture line by line and shares the lines out to helper threads it starts for that; one
// rectangle of the area at a time, the picture is copied straight into the window.
void TImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Scaled for a high-density screen, the picture is smoothed as a QLabel smooths it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QRect& rect : event->region()) {
        painter.setClipRect(rect);
        painter.drawPixmap(0, 0, m_picture);
    }
}
