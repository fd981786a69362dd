#include "TightButtonStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionButton>

// A style of its own, since the proxy owns its base and the application keeps its style.
TightButtonStyle::TightButtonStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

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
