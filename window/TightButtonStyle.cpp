#include "TightButtonStyle.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

// A style of its own, made from the application's style's name, since the proxy owns its base
// and the application keeps its style.
TightButtonStyle::TightButtonStyle() : QProxyStyle(QApplication::style()->name()) {
    // Adwaita and Adwaita-Dark draw the focus frame two pixels inside the button, where a caption
    // centred on 25 pixels has its first and last strokes. Other styles keep their own frame.
    m_focusFrameAlongBorder = baseStyle()->name().startsWith(QLatin1String("adwaita"));
}

void TightButtonStyle::drawControl(ControlElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButtonLabel || !button || !widget || !button->icon.isNull()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QRect area = widget->rect();
    if (button->state & (State_Sunken | State_On))
        area.translate(proxy()->pixelMetric(PM_ButtonShiftHorizontal, option, widget),
                       proxy()->pixelMetric(PM_ButtonShiftVertical, option, widget));
    proxy()->drawItemText(painter, area, Qt::AlignCenter | Qt::TextShowMnemonic, button->palette,
                          button->state & State_Enabled, button->text, QPalette::ButtonText);
}

void TightButtonStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                     QPainter* painter, const QWidget* widget) const {
    if (element != PE_FrameFocusRect || !m_focusFrameAlongBorder || !widget) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QStyleOptionFocusRect frame;
    if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option))
        frame = *focus;
    else
        frame.QStyleOption::operator=(*option);
    // One pixel in from the edge the frame runs along the border, beside the caption.
    frame.rect = widget->rect().adjusted(1, 1, -1, -1);
    QProxyStyle::drawPrimitive(element, &frame, painter, widget);
}
