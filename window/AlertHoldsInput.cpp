/*
 * Two globals without a lock track the living alerts and the windows whose alert runs a loop, so
 * one thread must use them.
 */
#include "AlertHoldsInput.h"

#include <QEventLoop>
#include <QList>
#include <QScopeGuard>

namespace {

int alertsRunning = 0;
// One entry for each loop running inside an alert, for the alert's window.
QList<const QWidget*> windowsKeptOpen;

} // namespace

AlertHoldsInput::AlertHoldsInput(const QWidget& window) : m_window(window) {
    ++alertsRunning;
}

AlertHoldsInput::~AlertHoldsInput() {
    --alertsRunning;
}

int AlertHoldsInput::exec(QEventLoop& loop) const {
    windowsKeptOpen.append(&m_window);
    // Also runs when an exception leaves the loop; removing one entry keeps an outer loop's entry
    // for the same window.
    const auto loopEnded = qScopeGuard([this] { windowsKeptOpen.removeOne(&m_window); });
    return loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool AlertHoldsInput::active() {
    return alertsRunning > 0;
}

bool AlertHoldsInput::refusesClose(const QWidget& window) {
    return windowsKeptOpen.contains(&window);
}
