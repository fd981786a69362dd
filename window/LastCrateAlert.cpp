#include "LastCrateAlert.h"

#include "AlertHoldsInput.h"
#include "window/ApplicationTitle.h"
#include "TonesWithTimeLimit.h"

#include <QMessageBox>
#include <QWidget>

#include <chrono>

namespace {

// Whatever else happens, the warning follows the tones within this time: the tones take one
// second, and a sound device that takes much longer is not waited for.
constexpr std::chrono::milliseconds tonesTimeLimit{2000};

} // namespace

// The tones play on a thread of their own while this thread goes on handling all but the
// user's input: a screen reader's questions about the new count are answered, and the window
// repaints. Keys and clicks stay queued, and reach the window only once the warning is up, as
// when the tones blocked the thread. The window does not close meanwhile.
void runLastCrateAlert(QWidget& window) {
    static constexpr auto tones = lastCrateTones();
    const AlertHoldsInput alert(window);
    window.repaint();
    // A program that is ending shows no warning: nobody would be there to dismiss it.
    if (playTonesWithTimeLimit(tones, tonesTimeLimit, alert) == TonesWait::interrupted)
        return;

    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), lastCrateWarning, QMessageBox::Ok,
                    &window);
    box.exec();
}
