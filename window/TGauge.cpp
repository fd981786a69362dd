#include "TGauge.h"

#include <QPainter>

#include <algorithm>

namespace {

QColor inverse(const QColor& colour) {
    return QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
}

} // namespace

TGauge::TGauge(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
}

void TGauge::setProgress(int percent) {
    setValue(std::clamp(percent, minimum(), maximum()));
}

void TGauge::setForeColor(const QColor& colour) {
    if (colour == m_foreColor)
        return;
    m_foreColor = colour;
    update();
}

void TGauge::paintEvent(QPaintEvent*) {
    const int percent = std::clamp(value(), 0, 100);
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    const int fillWidth = inside.width() * percent / 100;
    const QRect filled(inside.left(), inside.top(), fillWidth, inside.height());
    const QRect empty(inside.left() + fillWidth, inside.top(), inside.width() - fillWidth,
                      inside.height());

    // The frame is an area filled black and then covered inside, not a drawn line: scaled by 1.5
    // or 2, a line and an area round to different device pixels and leave a seam between them.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(filled, m_foreColor);
    painter.fillRect(empty, Qt::white);

    // Without antialiasing every text pixel is exactly black or exactly the fill's inverse.
    QFont textFont = font();
    textFont.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(textFont);
    const QString text = QString::asprintf("%d%%", percent);
    // Inverted on the white part too, not in the scheme's text colour, which is light under a
    // dark scheme.
    painter.setClipRect(empty);
    painter.setPen(inverse(Qt::white));
    painter.drawText(rect(), Qt::AlignCenter, text);
    painter.setClipRect(filled);
    painter.setPen(inverse(m_foreColor));
    painter.drawText(rect(), Qt::AlignCenter, text);
}
