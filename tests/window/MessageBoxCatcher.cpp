/*
 * Polls every 10 ms from the event loop, which a modal box keeps running, and records a box it
 * finds before closing it, so the entry exists once the opener resumes.
 */
#include "MessageBoxCatcher.h"

#include "StockFileBytes.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds pollInterval{10};

} // namespace

MessageBoxCatcher::MessageBoxCatcher() {
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxCatcher::dismissOpenBox);
    m_timer.start(pollInterval);
}

void MessageBoxCatcher::dismissOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    SeenMessageBox seen{
        box->windowTitle(), box->text(), box->icon(), std::chrono::steady_clock::now(), {}, {},
        readStockFile()};
    QAbstractButton* toPress = box->button(QMessageBox::Ok);
    QList<QAbstractButton*> buttons = box->buttons();
    // Sorts by screen position, left to right, since buttons() does not promise the order of the
    // layout.
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    for (QAbstractButton* button : buttons) {
        seen.buttons.append(button->text());
        if (!m_nextCaption.isEmpty() && button->text() == m_nextCaption)
            toPress = button;
    }
    if (box->defaultButton())
        seen.defaultButton = box->defaultButton()->text();
    m_seen.append(seen);
    // Cleared even when no caption matched, so a request applies to one box and never leaks into
    // the next.
    m_nextCaption.clear();
    // A box with neither an OK button nor the wanted caption is rejected, or it would stay open.
    if (toPress)
        QTest::mouseClick(toPress, Qt::LeftButton);
    else
        box->reject();
}
