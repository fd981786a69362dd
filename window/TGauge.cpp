#include "TGauge.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QColor inverse(const QColor& colour) {
    return QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
}

// Relative luminance and contrast ratio as the WCAG define them.
double luminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDarkScheme(const QPalette& palette) {
    return palette.color(QPalette::WindowText).lightness() >
           palette.color(QPalette::Window).lightness();
}

// The fill's inverse is the bar's familiar look, kept under a light scheme. On the green fill it
// reaches only 2.4:1 and on the red one 3.2:1, so under a dark scheme, chosen by many for
// legibility, a fill whose inverse stands out less than 4.5:1 (the WCAG's mark for text) takes
// black or white text instead, whichever stands out more.
QColor textOverFill(const QColor& fill, const QPalette& palette) {
    constexpr double readableContrast = 4.5;
    const QColor inverted = inverse(fill);
    if (!isDarkScheme(palette) || contrastRatio(inverted, fill) >= readableContrast)
        return inverted;
    return contrastRatio(Qt::white, fill) >= contrastRatio(Qt::black, fill) ? QColor(Qt::white)
                                                                            : QColor(Qt::black);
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
    painter.setPen(textOverFill(m_foreColor, palette()));
    painter.drawText(rect(), Qt::AlignCenter, text);
}
