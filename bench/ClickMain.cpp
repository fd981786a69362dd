// Times a click on the real window, from the press to the saved file, in the current directory:
// "1 Kiste gekauft" and "1 Flasche entnommen" in turn, each one locking, reading and saving
// daten.dat. With a program given, a second copy of it runs on the same file first, as a second
// window would, and reads the stock anew after each save; with a folder given too, it runs there,
// as on another machine's mount of the same share.
#include "Median.h"
#include "StockDocument.h"
#include "StockFile.h"
#include "Unit1.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

std::int64_t percentile90(std::vector<std::int64_t> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[(values.size() * 9) / 10 - (values.size() % 10 == 0 ? 1 : 0)];
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    // Far from 19, so that no take plays the alert.
    SaveStock({100, 100});

    QProcess secondWindow;
    if (argc > 2) {
        secondWindow.setProgram(QString::fromLocal8Bit(argv[2]));
        if (argc > 3)
            secondWindow.setWorkingDirectory(QString::fromLocal8Bit(argv[3]));
        secondWindow.start();
        if (!secondWindow.waitForStarted()) {
            std::fprintf(stderr, "the second window did not start\n");
            return 1;
        }
        QTest::qWait(500);
    }

    StockDocument document;
    TForm1 window(document);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QPushButton* buttons[] = {window.findChild<QPushButton*>(QStringLiteral("Button1")),
                              window.findChild<QPushButton*>(QStringLiteral("Button2"))};

    std::vector<std::int64_t> durationsUs;
    for (int click = 0; click < clicks; ++click) {
        const auto start = std::chrono::steady_clock::now();
        QTest::mouseClick(buttons[click % 2], Qt::LeftButton);
        const auto end = std::chrono::steady_clock::now();
        durationsUs.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
        // The second window's read of each save comes in between, as it would for a user.
        QTest::qWait(5);
    }
    const bool allSaved = !document.hasUnsavedChanges();
    if (secondWindow.state() == QProcess::Running) {
        secondWindow.terminate();
        secondWindow.waitForFinished();
    }
    std::printf("clicks=%d click_median_us=%lld click_p90_us=%lld\n", clicks,
                static_cast<long long>(median(durationsUs)),
                static_cast<long long>(percentile90(durationsUs)));
    return allSaved ? 0 : 1;
}
