#include "LastCrateAlert.h"

#include "ApplicationTitle.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QWidget>

#include <thread>

namespace {

// Keeps a request to close the window off while it is installed: during the tones the window
// closes no more than it did while they blocked the event loop.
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

// The tones play on a thread of their own while this thread goes on handling all but the
// user's input: a screen reader's questions about the new count are answered, and the window
// repaints. Keys and clicks stay queued, and reach the window only once the warning is up, as
// when the tones blocked the thread.
void playTonesAnswering(QWidget& window, std::span<const Tone> tones) {
    const CloseRefusal refusal(window);
    QEventLoop loop;
    std::thread player([&loop, tones] {
        playTones(tones);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    player.join();
}

} // namespace

void runLastCrateAlert(QWidget& window) {
    window.repaint();
    static constexpr auto tones = lastCrateTones();
    playTonesAnswering(window, tones);

    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), lastCrateWarning, QMessageBox::Ok,
                    &window);
    box.exec();
}
