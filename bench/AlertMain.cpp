// Times the last-crate alert as the user gets it: a click on "1 Flasche entnommen" at 20 bottles
// plays the ten tones, then the warning appears. Each run starts a new window on a stock of
// (20, 20) in the current directory; the warning is dismissed as soon as it has been painted.
#include "AlertCalls.h"
#include "start/DesktopIdentity.h"
#include "Median.h"
#include "stock/StockDocument.h"
#include "stock/StockFile.h"
#include "window/Unit1.h"
#include "WallClock.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Notes when a message box has first been painted, then dismisses it.
class MessageBoxWatch : public QObject {
  public:
    std::int64_t paintedAtUs = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box != nullptr && event->type() == QEvent::Paint && paintedAtUs == 0) {
            paintedAtUs = wallClockMicroseconds();
            QTimer::singleShot(0, box, &QMessageBox::accept);
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    prepareApplication();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    MessageBoxWatch watch;
    application.installEventFilter(&watch);

    std::vector<std::int64_t> clickToToneUs, tonesUs, toneToBoxUs;
    for (int run = 0; run < runs; ++run) {
        SaveStock(StockState{20, 20});
        StockDocument document;
        TForm1 form(document);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) {
            std::fprintf(stderr, "the window was not shown\n");
            return 1;
        }
        auto* takeBottle = form.findChild<QPushButton*>(QStringLiteral("Button2"));
        if (takeBottle == nullptr) {
            std::fprintf(stderr, "the window has no Button2\n");
            return 1;
        }

        playTonesTime = {};
        watch.paintedAtUs = 0;
        const std::int64_t clickAtUs = wallClockMicroseconds();
        takeBottle->click();
        if (playTonesTime.calls != 1 || watch.paintedAtUs == 0) {
            std::fprintf(stderr, "the click played %d tone sequences and %s the warning\n",
                         playTonesTime.calls, watch.paintedAtUs == 0 ? "did not show" : "showed");
            return 1;
        }
        clickToToneUs.push_back(playTonesTime.firstStartUs - clickAtUs);
        tonesUs.push_back(playTonesTime.totalUs);
        toneToBoxUs.push_back(watch.paintedAtUs - playTonesTime.firstStartUs);
    }
    std::printf("alert_runs=%d click_to_tone_us=%lld tones_us=%lld tone_to_box_us=%lld\n", runs,
                static_cast<long long>(median(clickToToneUs)),
                static_cast<long long>(median(tonesUs)),
                static_cast<long long>(median(toneToBoxUs)));
    return 0;
}
