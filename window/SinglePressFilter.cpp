#include "SinglePressFilter.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace {

// The keys with which a button, or the dialog it sits in, is pressed.
bool pressesButton(int key) {
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

// The widget a key event reaches first; its parents see it again only when it is not handled.
bool receivesKeysFirst(const QWidget& widget) {
    const QWidget* focused = widget.window()->focusWidget();
    return focused ? focused == &widget : widget.isWindow();
}

} // namespace

SinglePressFilter::SinglePressFilter(FreshPressCheck windowSystemSaysFresh, QObject* parent)
    : QObject(parent), m_windowSystemSaysFresh(std::move(windowSystemSaysFresh)) {}

bool SinglePressFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ApplicationDeactivate:
        // Keys released while another program has the keyboard are never seen here.
        m_keysDown.clear();
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        break;
    default:
        return false;
    }
    // The window-system window that receives a key event before the widgets is left out: the
    // accessibility bridge takes the original there and sends a copy on later.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !receivesKeysFirst(*widget))
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (event->type() == QEvent::KeyRelease) {
        // A marked release is half of a repeat (Wayland, X11 without detectable repeats): the
        // key is still held.
        if (!key.isAutoRepeat())
            m_keysDown.remove(key.key());
        m_lastRelease = Release{key.key(), key.timestamp()};
        return false;
    }
    // A dialog without a focused control presses its default or escape button itself.
    const bool pressesAButton = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                                qobject_cast<QDialog*>(widget) != nullptr;
    return isRepeatedPress(key) && pressesButton(key.key()) && pressesAButton;
}

bool SinglePressFilter::isRepeatedPress(const QKeyEvent& press) {
    // A copy from the accessibility bridge carries no timestamp, and tells nothing this way.
    const bool releasedInTheSameInstant = m_lastRelease && press.timestamp() != 0 &&
                                          m_lastRelease->key == press.key() &&
                                          m_lastRelease->timestamp == press.timestamp();
    m_lastRelease.reset();
    const bool wasDown = m_keysDown.contains(press.key());
    m_keysDown.insert(press.key());
    if (const std::optional<bool> fresh = m_windowSystemSaysFresh(press))
        return !*fresh;
    return wasDown || press.isAutoRepeat() || releasedInTheSameInstant;
}
