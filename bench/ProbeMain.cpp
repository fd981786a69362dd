// Starts exactly as the program does (the same steps as Project1.cpp, on the same window code)
// and quits right after the window's first paint, printing when each start-up phase ended.
#include "DesktopIdentity.h"
#include "ErrorBox.h"
#include "FirstPaintQuit.h"
#include "ProbeCalls.h"
#include "QtTranslations.h"
#include "SessionEndSaver.h"
#include "StockDocument.h"
#include "Unit1.h"
#include "WallClock.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    const std::int64_t mainAtUs = wallClockMicroseconds();
    QApplication Application(argc, argv);
    prepareApplication();
    loadQtGermanTranslations();
    const std::int64_t applicationAtUs = wallClockMicroseconds();

    StockDocument document;
    TForm1 Form1(document);
    const std::int64_t formAtUs = wallClockMicroseconds();
    const SessionEndSaver saveWhenTheSessionEnds(
        document, {[&Form1](const QString& text) { showErrorBox(&Form1, text); }, printErrorLine});

    new FirstPaintQuit(Form1, [&](std::int64_t paintedAtUs) {
        const long long formUs = formAtUs - applicationAtUs;
        const long long layoutUs = formUs - std::max<long long>(totalOrMissing(decodeJpegTime), 0) -
                                   std::max<long long>(totalOrMissing(loadStockTime), 0);
        std::printf("main_at_us=%lld painted_at_us=%lld application_us=%lld layout_us=%lld "
                    "picture_us=%lld stock_us=%lld first_paint_us=%lld\n",
                    static_cast<long long>(mainAtUs), static_cast<long long>(paintedAtUs),
                    static_cast<long long>(applicationAtUs - mainAtUs), layoutUs,
                    totalOrMissing(decodeJpegTime), totalOrMissing(loadStockTime),
                    static_cast<long long>(paintedAtUs - formAtUs));
        std::fflush(stdout);
    });
    Form1.show();
    return QApplication::exec();
}
