#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

#include <chrono>

struct SeenMessageBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    std::chrono::steady_clock::time_point shownAt;
};

// From its creation on, finds every modal message box the program opens, records it and presses
// its OK button. A test clicks, and then checks which boxes came up; a box that never comes
// leaves the list short instead of blocking the test.
class MessageBoxCatcher : public QObject {
  public:
    MessageBoxCatcher();

    const QList<SeenMessageBox>& boxes() const { return m_seen; }

  private:
    void dismissOpenBox();

    QTimer m_timer;
    QList<SeenMessageBox> m_seen;
};
