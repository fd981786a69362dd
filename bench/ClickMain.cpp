// Times a click on the real window, from the press to the saved file, in the current directory:
// "1 Kiste gekauft" and "1 Flasche entnommen" in turn, each one locking, reading and saving
// daten.dat.
//
//   flaschomat_bench_click CLICKS [PROGRAM [FOLDER...]]
//
// With a program given, other copies of it run on the same file first, as other windows would,
// and read the stock anew after each save: one in the current directory, or one in each folder
// given ("." for the current one; another machine's mount of the same share for another).
// The clicks come a user's pace apart, so that the other windows read between them and a click
// may meet their lock, as a user's would; the pause is not timed.
#include "Median.h"
#include "stock/StockDocument.h"
#include "stock/StockFile.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Well past the other windows' settle time (50 ms) and their read, as between a user's clicks.
constexpr int pauseBetweenClicksMs = 120;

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
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    // Far from 19, so that no take plays the alert.
    SaveStock({100, 100});

    std::vector<std::unique_ptr<QProcess>> otherWindows;
    if (argc > 2) {
        QStringList folders;
        for (int arg = 3; arg < argc; ++arg)
            folders.append(QString::fromLocal8Bit(argv[arg]));
        if (folders.isEmpty())
            folders.append(QStringLiteral("."));
        for (const QString& folder : folders) {
            auto& other = otherWindows.emplace_back(std::make_unique<QProcess>());
            other->setProgram(QString::fromLocal8Bit(argv[2]));
            other->setWorkingDirectory(folder);
            other->start();
            if (!other->waitForStarted()) {
                std::fprintf(stderr, "another window did not start\n");
                return 1;
            }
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
        QTest::qWait(pauseBetweenClicksMs);
    }
    const bool allSaved = !document.hasUnsavedChanges();
    for (const auto& other : otherWindows) {
        if (other->state() == QProcess::Running) {
            other->terminate();
            other->waitForFinished();
        }
    }
    std::printf("clicks=%d windows=%d click_median_us=%lld click_p90_us=%lld\n", clicks,
                static_cast<int>(otherWindows.size()) + 1,
                static_cast<long long>(median(durationsUs)),
                static_cast<long long>(percentile90(durationsUs)));
    return allSaved ? 0 : 1;
}
