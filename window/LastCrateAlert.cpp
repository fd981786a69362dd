#include "LastCrateAlert.h"

#include "ApplicationTitle.h"
#include "TonesWithTimeLimit.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QWidget>

#include <chrono>

namespace {

// Keeps a request to close the window off while it is installed: the window does not close
// while its alert's tones play.
class CloseRefusal : public QObject {
  public:
    explicit CloseRefusal(QWidget& window) : m_window(window) { window.installEventFilter(this); }
    ~CloseRefusal() override { m_window.removeEventFilter(this); }
    CloseRefusal(const CloseRefusal&) = delete;
    CloseRefusal& operator=(const CloseRefusal&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &m_window || event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }

  private:
    QWidget& m_window;
};

// Whatever else happens, the warning follows the tones within this time: the tones take one
// second, and a sound device that takes much longer is not waited for.
constexpr std::chrono::milliseconds tonesTimeLimit{2000};

bool alertRunning = false;

class RunningAlert {
  public:
    RunningAlert() { alertRunning = true; }
    ~RunningAlert() { alertRunning = false; }
    RunningAlert(const RunningAlert&) = delete;
    RunningAlert& operator=(const RunningAlert&) = delete;
};

// The tones play on a thread of their own while this thread goes on handling all but the
// user's input: a screen reader's questions about the new count are answered, and the window
// repaints. Keys and clicks stay queued, and reach the window only once the warning is up, as
// when the tones blocked the thread. The window does not close meanwhile.
TonesWait playTonesAnswering(QWidget& window) {
    static constexpr auto tones = lastCrateTones();
    const CloseRefusal refusal(window);
    return playTonesWithTimeLimit(tones, tonesTimeLimit);
}

} // namespace

bool lastCrateAlertRunning() {
    return alertRunning;
}

void runLastCrateAlert(QWidget& window) {
    const RunningAlert running;
    window.repaint();
    // A program that is ending shows no warning: nobody would be there to dismiss it.
    if (playTonesAnswering(window) == TonesWait::interrupted)
        return;

    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), lastCrateWarning, QMessageBox::Ok,
                    &window);
    box.exec();
}
