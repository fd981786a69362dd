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
    QStringList buttons;   // captions, in the order the box lays them out
    QString defaultButton; // caption
    QByteArray stockFile;  // what "daten.dat" held while the box was shown
};

// From its creation on, finds every modal message box the program opens, records it and presses
// its OK button, or the button with the caption given to pressNext() once. A test clicks, and
// then checks which boxes came up; a box that never comes leaves the list short instead of
// blocking the test.
class MessageBoxCatcher : public QObject {
  public:
    MessageBoxCatcher();

    const QList<SeenMessageBox>& boxes() const { return m_seen; }
    void pressNext(const QString& caption) { m_nextCaption = caption; }

  private:
    void dismissOpenBox();

    QTimer m_timer;
    QList<SeenMessageBox> m_seen;
    QString m_nextCaption;
};
