#include "MessageBoxCatcher.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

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
    m_seen.append({box->windowTitle(), box->text(), box->icon(), std::chrono::steady_clock::now()});
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        QTest::mouseClick(ok, Qt::LeftButton);
    else
        box->reject();
}
