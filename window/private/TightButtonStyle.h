#pragma once

#include <QProxyStyle>

// The application's style, except that a push button's caption is centred on the whole button
// rather than within the style's padding: a 25 × 25 button keeps room for a short caption such
// as "Info" even under styles with wide padding. For the same reason Adwaita's focus frame runs
// along the button's border instead of through the caption.
class TightButtonStyle : public QProxyStyle {
    Q_OBJECT

  public:
    // Takes on the application's current style.
    TightButtonStyle();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

  private:
    bool m_focusFrameAlongBorder = false;
};
