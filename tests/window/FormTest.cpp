/*
 * Drives the window with mouse and keys and checks what comes of it: label, bar, message boxes,
 * tones, layout, fonts, focus, accessible names and saved bytes. For each test init sets up a
 * working directory and a catcher that notes and answers message boxes; the test then prepares the
 * stock file if it needs one, opens the form and clicks. A click returns once its handler is done,
 * the alert included, so results can be checked straight after it. Stocks are written as
 * stockBytes({count, mark}), where the mark is the count that fills the bar to 100 %.
 */
#include "AlertTones.h"
#include "FormUnderTest.h"
#include "GaugePixels.h"
#include "HeldTonesPlayer.h"
#include "LastCrateAlert.h"
#include "MessageBoxCatcher.h"
#include "SignalMeasure.h"
#include "StockFileBytes.h"
#include "TGauge.h"
#include "TImage.h"
#include "TPanel.h"
#include "TemporaryWorkingDirectory.h"
#include "TonesWaveform.h"
#include "TryUntil.h"
#include "window/ApplicationTitle.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A relative path, looked for in the current directory, which is a new one in each test, so a
// capture left by one test cannot pass for that of another.
const QString alertToneCapture = QStringLiteral("alert-tones.raw");
// A marker and not file contents: failedStartKeepsTheDesignValues compares a row's bytes with it
// and then blocks the stock file instead of writing one.
const QByteArray blockedStockFile = "<directory>";

// Spells out the label's wording here, so that the expectation does not come from the program's
// own text function. Zero has its own sentence after a take; a start without a stock file shows
// "Noch 0 Flaschen" instead, which startsInAnEmptyDirectory checks literally.
QString CountText(int count) {
    return count == 0 ? QStringLiteral("Kein Bier mehr da!")
                      : QStringLiteral("Noch %1 Flaschen").arg(count);
}

// Notes when the label and the bar were painted and what they showed then.
class PaintRecorder : public QObject {
  public:
    // Both widgets must outlive the recorder, which keeps references to them. Qt drops the event
    // filters when the recorder is destroyed, so it can live on a test's stack.
    PaintRecorder(QLabel& label, TGauge& gauge) : m_label(label), m_gauge(gauge) {
        label.installEventFilter(this);
        gauge.installEventFilter(this);
    }

    std::optional<Clock::time_point> labelPaintedWith(const QString& text) const {
        return firstOf(m_labelPaints, text);
    }
    std::optional<Clock::time_point> gaugePaintedWith(int percent) const {
        return firstOf(m_gaugePaints, percent);
    }

  protected:
    // A filter sees the event before the widget does, so each entry holds the text or percentage
    // that is about to be drawn. The filter sits on two objects only, so whatever is not the label
    // is the bar.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (watched == &m_label)
                m_labelPaints.append({m_label.text(), Clock::now()});
            else
                m_gaugePaints.append({m_gauge.Progress(), Clock::now()});
        }
        // False lets the event go on to the widget; true would keep it from being painted.
        return false;
    }

  private:
    template <class T>
    static std::optional<Clock::time_point>
    firstOf(const QList<std::pair<T, Clock::time_point>>& paints, const T& shown) {
        // Entries are in order of time, and the earliest match counts. A later repaint with the
        // same content would make the gap between painting and warning look shorter than it was.
        for (const auto& [what, when] : paints)
            if (what == shown)
                return when;
        return std::nullopt;
    }

    QLabel& m_label;
    TGauge& m_gauge;
    QList<std::pair<QString, Clock::time_point>> m_labelPaints;
    QList<std::pair<int, Clock::time_point>> m_gaugePaints;
};

// Reads the capture as 16-bit samples in the machine's own byte order. Copying avoids the
// alignment and aliasing trouble of a pointer cast. The division drops an odd last byte, so 5
// bytes give 2 samples, and an empty vector is left alone because its data() may be null.
std::vector<std::int16_t> samplesOf(const QByteArray& raw) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(raw.size()) / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    return samples;
}

// Joins the waveforms of the alert's tones in their order, with nothing between them, so an equal
// capture was played completely, in order and without gaps.
QByteArray expectedAlertSamples() {
    QByteArray bytes;
    for (const Tone& tone : lastCrateTones()) {
        const std::vector<std::int16_t> samples = toneWaveform(tone);
        bytes.append(reinterpret_cast<const char*>(samples.data()),
                     static_cast<qsizetype>(samples.size() * sizeof(std::int16_t)));
    }
    return bytes;
}

} // namespace

// A slot ending in _data fills the rows for the test of the same name. Qt runs init and cleanup
// around each row, not just around each test function, so no row sees the files or boxes of the
// one before.
class FormTest : public QObject {
    Q_OBJECT

  private slots:
    // Directory and catcher must be there before a form is opened, since a form reads the stock
    // file and may show a box while it starts.
    void init() {
        m_workingDirectory.emplace();
        m_catcher.emplace();
        releaseHeldTones();
    }

    void cleanup() {
        // The form goes first, while the directory it works in and the catcher for its boxes still
        // exist.
        m_form.reset();
        m_catcher.reset();
        m_workingDirectory.reset();
    }

    void startsInAnEmptyDirectory() {
        QVERIFY(openForm());
        QCOMPARE(label2().text(), QStringLiteral("Noch 0 Flaschen"));
        QCOMPARE(gauge1().Progress(), 0);
        QCOMPARE(gauge1().ForeColor(), green);
        // Opening the window writes nothing. The file gets its contents with the close: two
        // records of 8 bytes, both zero.
        QCOMPARE(readStockFile(), QByteArray());
        QVERIFY(!panelShown());

        QVERIFY(m_form->close());
        QCOMPARE(readStockFile(), QByteArray(16, '\0'));
        QVERIFY(m_catcher->boxes().isEmpty());
    }

    void takingTheFirstBottleOfTheLastCrateRunsTheAlert_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("buyFirst");
        QTest::addColumn<int>("percent");
        // A purchase on an empty stock gives 20 of 20, and the take leaves 19 of 20, which is 95
        // %. In the next row 19 over a mark of 10 would be 190 % and is held at 100.
        QTest::newRow("after a purchase") << QByteArray() << true << 95;
        // The bar stays full, so only the label has anything new to show during the tones.
        QTest::newRow("above the 100 % mark") << stockBytes({20, 10}) << false << 100;
    }
    // Checks the order of one alert by time stamps: label and bar are painted with the new values,
    // the tones follow, and the warning shows at least a second later, with the new count already
    // in the file.
    void takingTheFirstBottleOfTheLastCrateRunsTheAlert() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, buyFirst);
        QFETCH(int, percent);

        writeStockFile(stored);
        QVERIFY(openForm());
        if (buyFirst)
            click("Button1");
        QCOMPARE(label2().text(), QStringLiteral("Noch 20 Flaschen"));
        QCOMPARE(gauge1().Progress(), 100);

        // Made after the purchase, so that paints already delivered for it are not recorded. In
        // the row that stays at 100 % the bar must still be painted once more after this point,
        // although its value does not change.
        const PaintRecorder paints(label2(), gauge1());
        const Clock::time_point clicked = Clock::now();
        click("Button2");

        // The size comes first because a failed QCOMPARE leaves the function, so boxes()[0] is
        // read only if there is a box.
        QCOMPARE(m_catcher->boxes().size(), 1);
        const SeenMessageBox& alert = m_catcher->boxes()[0];
        QCOMPARE(alert.text,
                 QStringLiteral("ACHTUNG!!!! Die letzte Kiste KRUGWALD wurde soeben "
                                "angebrochen. Denken Sie daran, Nachschub zu besorgen!"));
        QCOMPARE(alert.icon, QMessageBox::NoIcon);
        QCOMPARE(alert.title, applicationTitle());
        // The tones play in real time before the warning, so a shorter wait would mean that they
        // were skipped or cut off.
        QVERIFY(alert.shownAt - clicked >= 1000ms);
        // Saved before the alert, so that nothing is lost while it holds the program up.
        QCOMPARE(alert.stockFile, buyFirst ? stockBytes({19, 20}) : stockBytes({19, 10}));

        // The tones start only after the new count is on screen.
        const auto labelPainted = paints.labelPaintedWith(QStringLiteral("Noch 19 Flaschen"));
        const auto gaugePainted = paints.gaugePaintedWith(percent);
        // Both optionals must hold a time before they are dereferenced below.
        QVERIFY(labelPainted && gaugePainted);
        QVERIFY(alert.shownAt - *labelPainted >= 1000ms);
        QVERIFY(alert.shownAt - *gaugePainted >= 1000ms);

        QFile tones(alertToneCapture);
        QVERIFY(tones.open(QIODevice::ReadOnly));
        const QByteArray played = tones.readAll();
        QVERIFY(played == expectedAlertSamples());
        // The pitch against the frequencies written out: the samples above come from the program's
        // own table and would follow a wrong one.
        const std::vector<std::int16_t> samples = samplesOf(played);
        // Must hold before the loop, because a subspan beyond the end of the samples is undefined
        // behaviour.
        QCOMPARE(samples.size(), heardAlertFrequenciesHz.size() * samplesPerHeardAlertTone);
        for (std::size_t i = 0; i < heardAlertFrequenciesHz.size(); ++i) {
            // The capture is cut into equal slices, tone i starting at i *
            // samplesPerHeardAlertTone, and each slice is measured alone. The result may be off by
            // less than 1 Hz.
            const double measuredHz = measureFrequencyHz(
                std::span(samples).subspan(i * samplesPerHeardAlertTone, samplesPerHeardAlertTone),
                captureSampleRateHz);
            QVERIFY2(std::abs(measuredHz - heardAlertFrequenciesHz[i]) < 1,
                     qPrintable(QStringLiteral("tone %1: %2 Hz").arg(i + 1).arg(measuredHz)));
        }

        QCOMPARE(label2().text(), QStringLiteral("Noch 19 Flaschen"));
        QCOMPARE(gauge1().Progress(), percent);
        const GaugePixels pixels = measureGauge(gauge1().grab().toImage(), green);
        // 279 is two pixels less than the bar's width of 281. At 95 % the integer division gives
        // 26505 / 100 = 265, at 100 % the full 279.
        QCOMPARE(pixels.fillWidth, 279 * percent / 100);
        QVERIFY(pixels.textPixelsOverFill > 0);
        QCOMPARE(gauge1().ForeColor(), green);
    }

    // While the tones play the event loop goes on for all but the user's input, so that a screen
    // reader gets its answers about the new count; the window does not close meanwhile.
    void theWindowAnswersWhileTheTonesPlay() {
        writeStockFile(stockBytes({20, 20}));
        QVERIFY(openForm());
        // These three start with the values that fail the test, so it passes only if the timer's
        // function has run and replaced them.
        std::optional<QString> labelMeanwhile;
        bool warningUpMeanwhile = true;
        bool closedMeanwhile = true;
        // Due at once, but run only by an event loop, and the first one after this is entered
        // inside the click. If the label then reads 19, the function ran after the count had
        // changed; if no modal widget is up, it ran before the warning.
        QTimer::singleShot(0, m_form.get(), [&] {
            labelMeanwhile = label2().text();
            warningUpMeanwhile = QApplication::activeModalWidget() != nullptr;
            closedMeanwhile = m_form->close();
        });
        click("Button2");

        QVERIFY(labelMeanwhile);
        QCOMPARE(*labelMeanwhile, QStringLiteral("Noch 19 Flaschen"));
        QVERIFY2(!warningUpMeanwhile, "the event loop ran only once the warning was up");
        // close() returns false when the window refuses its close event, as it must while the
        // tones play.
        QVERIFY(!closedMeanwhile);
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_catcher->boxes().size(), 1);
        QFile tones(alertToneCapture);
        QVERIFY(tones.open(QIODevice::ReadOnly));
        QVERIFY(tones.readAll() == expectedAlertSamples());
    }

    void walksDownFromAFullCrate() {
        // These tones end quickly; here only the number of times they are started matters.
        silenceTones();
        // Compared as a difference, because earlier tests in the same process have started tones
        // too.
        const int tonesBefore = tonesStarted();
        QVERIFY(openForm());
        click("Button1");
        // The first take, from 20 to 19, runs the alert. With a mark of 20 each bottle is worth 5
        // %. This ladder of colours holds because the walk passes through both 10 and 5;
        // countsFromAStoredStock has rows that start below them and keep another colour.
        for (int left = 19; left >= 0; --left) {
            click("Button2");
            const QColor colour = left > 10 ? green : left > 5 ? yellow : red;
            QCOMPARE(label2().text(), CountText(left));
            QCOMPARE(gauge1().Progress(), left * 5);
            QCOMPARE(gauge1().ForeColor(), colour);
        }
        // One take more than there are bottles: the count stays at 0, and no further box or tone
        // comes of it.
        click("Button2");
        QCOMPARE(label2().text(), CountText(0));
        QCOMPARE(gauge1().Progress(), 0);
        QCOMPARE(gauge1().ForeColor(), red);
        QCOMPARE(m_catcher->boxes().size(), 1); // the alert at 19, nothing else
        QCOMPARE(tonesStarted(), tonesBefore + 1);
        QVERIFY(m_form->close());
        QCOMPARE(readStockFile(), stockBytes({0, 20}));
    }

    // The colour depends on the way to a count and not on the count alone. In these rows it turns
    // yellow on a take to 10 and red on a take to 5, and a purchase turns it green again. A window
    // that starts at 7 is therefore green, and still green at 6, while a walk down from 20 would
    // be yellow at both. No row takes a bottle from 20, so none may show the alert.
    void countsFromAStoredStock_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QByteArray>("saved");

        QTest::newRow("restart at 7 is green")
            << stockBytes({7, 20}) << "" << CountText(7) << 35 << green << stockBytes({7, 20});
        QTest::newRow("restart at 7, one take stays green")
            << stockBytes({7, 20}) << "2" << CountText(6) << 30 << green << stockBytes({6, 20});
        QTest::newRow("restart at 7 turns red at 5")
            << stockBytes({7, 20}) << "22" << CountText(5) << 25 << red << stockBytes({5, 20});
        QTest::newRow("loaded 10 stays green")
            << stockBytes({10, 20}) << "" << CountText(10) << 50 << green << stockBytes({10, 20});
        QTest::newRow("a take to 10 turns yellow")
            << stockBytes({11, 20}) << "2" << CountText(10) << 50 << yellow << stockBytes({10, 20});
        // 30 over a mark of 20 would be 150 %; the bar stops at 100 while the label gives the true
        // count.
        QTest::newRow("count above the mark shows a full bar")
            << stockBytes({30, 20}) << "" << CountText(30) << 100 << green << stockBytes({30, 20});
        QTest::newRow("above the mark after a take")
            << stockBytes({30, 20}) << "2" << CountText(29) << 100 << green << stockBytes({29, 20});
        // 7 + 20 = 27 bottles, and the purchase makes 27 the new mark. The take leaves 26, and
        // 2600 / 27 = 96.3 is shown as 96.
        QTest::newRow("a crate bought at 7")
            << stockBytes({7, 20}) << "12" << CountText(26) << 96 << green << stockBytes({26, 27});
        // The take to 5 turns the bar red; the purchase then makes 25 of 25, which is full and
        // green.
        QTest::newRow("a purchase makes red green again")
            << stockBytes({6, 20}) << "21" << CountText(25) << 100 << green << stockBytes({25, 25});
        // A count of 0 over a mark of 0 is shown as 0 % without an error, unlike the positive
        // count over a zero mark in failedStartKeepsTheDesignValues.
        QTest::newRow("a take at 0")
            << stockBytes({0, 0}) << "2" << CountText(0) << 0 << green << stockBytes({0, 0});
        QTest::newRow("the last bottle")
            << stockBytes({1, 20}) << "2" << CountText(0) << 0 << green << stockBytes({0, 20});
        // 8 of 40 is 20 %. The third record stays in the file until the close, which writes two
        // records even though nothing was clicked.
        QTest::newRow("records after the second are ignored")
            << stockBytes({8, 40, 99}) << "" << CountText(8) << 20 << green << stockBytes({8, 40});
    }
    void countsFromAStoredStock() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, clicks);
        QFETCH(QString, label);
        QFETCH(int, percent);
        QFETCH(QColor, colour);
        QFETCH(QByteArray, saved);

        writeStockFile(stored);
        QVERIFY(openForm());
        clickAll(clicks);

        QCOMPARE(label2().text(), label);
        QCOMPARE(gauge1().Progress(), percent);
        QCOMPARE(gauge1().ForeColor(), colour);
        // Each click is saved as soon as it is shown; the close saves what was loaded as well.
        QCOMPARE(readStockFile(), clicks.isEmpty() ? stored : saved);
        QVERIFY(m_form->close());
        QCOMPARE(readStockFile(), saved);
        QVERIFY(m_catcher->boxes().isEmpty());
    }

    void failedStartKeepsTheDesignValues_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("error");
        // 12 bytes: the first record whole and half of the second, so reading the second one
        // fails.
        QTest::newRow("one record only")
            << stockBytes({7}) + QByteArray(4, '\0') << "Read beyond end of file.";
        QTest::newRow("a directory of that name") << blockedStockFile << "File access denied.";
        // Here both records can be read, and the failure comes only with the percentage, 19 over
        // 0. Even so the label must not show the 19.
        QTest::newRow("a positive count over a zero mark")
            << stockBytes({19, 0}) << "Floating point division by zero.";
    }
    void failedStartKeepsTheDesignValues() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, error);

        if (stored == blockedStockFile)
            blockStockFile();
        else
            writeStockFile(stored);
        QVERIFY(openForm());

        QCOMPARE(m_catcher->boxes().size(), 1);
        QCOMPARE(m_catcher->boxes()[0].text, error);
        QCOMPARE(m_catcher->boxes()[0].icon, QMessageBox::Critical);
        QCOMPARE(m_catcher->boxes()[0].title, applicationTitle());
        QVERIFY(m_form->isVisible());
        // No row stores a count of 20, so this text can only be the one the label was designed
        // with.
        QCOMPARE(label2().text(), QStringLiteral("Noch 20 Flaschen"));
        QCOMPARE(gauge1().Progress(), 0);
        QCOMPARE(gauge1().ForeColor(), green);
    }

    // Two windows on one stock file, as a launcher clicked twice opens them: each click counts,
    // and each window shows what the other saved within a second, without a click, a box or the
    // alert, as it would had it made those changes itself.
    void anotherWindowsSaveIsShown() {
        writeStockFile(stockBytes({12, 20}));
        QVERIFY(openForm());
        FormUnderTest other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        // Three takes in the other window bring the count from 12 to 9, past 10, so this window
        // has to turn yellow as well as show the number; 9 of 20 is 45 %.
        for (int take = 0; take < 3; ++take)
            QTest::mouseClick(other.findChild<QPushButton*>(QStringLiteral("Button2")),
                              Qt::LeftButton);
        TRY_COMPARE_WITHIN(label2().text(), CountText(9), 1000);
        QCOMPARE(gauge1().Progress(), 45);
        QCOMPARE(gauge1().ForeColor(), yellow);
        QCOMPARE(QAccessible::queryAccessibleInterface(&label2())->text(QAccessible::Name),
                 CountText(9));

        // Takes from the 9 that the other window saved. Had this window gone on from the 12 it
        // loaded, label and file would now say 11.
        click("Button2");
        QCOMPARE(label2().text(), CountText(8));
        QCOMPARE(readStockFile(), stockBytes({8, 20}));
        TRY_COMPARE_WITHIN(other.findChild<QLabel*>(QStringLiteral("Label2"))->text(), CountText(8),
                           1000);

        // The close must leave the latest count in the file: a window that wrote back the 9 it had
        // reached by its own clicks would undo the take made here.
        QVERIFY(other.close());
        QCOMPARE(readStockFile(), stockBytes({8, 20}));
        QVERIFY(m_catcher->boxes().isEmpty());
    }

    void divisionFailureInATakeKeepsTheNewLabel() {
        // A file with one record loads the count but leaves the 100 % mark at 0.
        writeStockFile(stockBytes({20}) + QByteArray(4, '\0'));
        QVERIFY(openForm());
        // This box belongs to the start, where reading the second record failed; the take below
        // adds its own.
        QCOMPARE(m_catcher->boxes().size(), 1);

        // The label is set before 19 is divided by the mark of 0, so it is new while the bar still
        // shows 0. The failure also comes before the alert, which a take from 20 to 19 would
        // otherwise run, hence no capture. The count is changed all the same, and the close saves
        // it.
        click("Button2");
        QCOMPARE(m_catcher->boxes().size(), 2);
        QCOMPARE(m_catcher->boxes()[1].text, QStringLiteral("Floating point division by zero."));
        QCOMPARE(m_catcher->boxes()[1].icon, QMessageBox::Critical);
        QCOMPARE(label2().text(), CountText(19));
        QCOMPARE(gauge1().Progress(), 0);
        QCOMPARE(gauge1().ForeColor(), green);
        QVERIFY(!QFile::exists(alertToneCapture));

        QVERIFY(m_form->close());
        QCOMPARE(readStockFile(), stockBytes({19, 0}));
    }

    void failedCloseKeepsTheWindowOpen() {
        QVERIFY(openForm());
        // Blocked only after the start, so that the start itself succeeds and shows no box.
        blockStockFile();
        // The save after the click fails without a word; the close reports it.
        click("Button1");
        QVERIFY(m_catcher->boxes().isEmpty());

        // Tried twice, because a refused close must not let the next one through without saving.
        // Each attempt shows a box of its own.
        QVERIFY(!m_form->close());
        QVERIFY(m_form->isVisible());
        QVERIFY(!m_form->close());
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_catcher->boxes().size(), 2);
        for (const SeenMessageBox& box : m_catcher->boxes()) {
            QCOMPARE(box.text, QStringLiteral("File access denied."));
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.title, applicationTitle());
            QCOMPARE(box.buttons.size(), 2);
            QVERIFY(box.buttons.contains(QStringLiteral("Ohne Speichern beenden")));
            // The button that gives up the change must not be the default one, which a quick Enter
            // would press.
            QVERIFY(box.defaultButton != QStringLiteral("Ohne Speichern beenden"));
        }

        // The crate bought while the file was blocked was kept in memory: 20 bottles, and 20 as
        // the mark.
        unblockStockFile();
        QVERIFY(m_form->close());
        QVERIFY(!m_form->isVisible());
        QCOMPARE(readStockFile(), stockBytes({20, 20}));
    }

    // A change that cannot be saved yet is marked in the title, and saved without another click
    // as soon as the file can be written again.
    void anUnsavedChangeIsMarkedAndSavedLater() {
        writeStockFile(stockBytes({30, 40}));
        QVERIFY(openForm());
        QVERIFY(!m_form->isWindowModified());
        blockStockFile();
        click("Button2");
        QCOMPARE(label2().text(), QStringLiteral("Noch 29 Flaschen"));
        QVERIFY(m_form->isWindowModified());
        // windowTitle() returns the text with Qt's placeholder still in it. [*] is where Qt puts
        // the mark of a modified window, and without it the modified state could not be shown in
        // the title.
        QCOMPARE(m_form->windowTitle(), QStringLiteral("FLASCHOMAT[*]"));
        // Tried again and again, quietly.
        QTest::qWait(700);
        QVERIFY(m_form->isWindowModified());
        QVERIFY(m_catcher->boxes().isEmpty());

        unblockStockFile();
        // Nothing is clicked between unblocking and this check, so only the window's own repeated
        // attempt can have saved.
        TRY_VERIFY_WITHIN(!m_form->isWindowModified(), 1000);
        QCOMPARE(m_form->windowTitle(), QStringLiteral("FLASCHOMAT"));
        QCOMPARE(readStockFile(), stockBytes({29, 40}));
        QCOMPARE(label2().text(), QStringLiteral("Noch 29 Flaschen"));
        QVERIFY(m_catcher->boxes().isEmpty());
    }

    void failedCloseCanEndWithoutSaving() {
        writeStockFile(stockBytes({7, 27}));
        QVERIFY(openForm());
        click("Button1");
        QCOMPARE(readStockFile(), stockBytes({27, 27}));
        blockStockFile();
        click("Button2");

        // Must be set before the close, because the box is modal and is answered inside close().
        m_catcher->pressNext(QStringLiteral("Ohne Speichern beenden"));
        QVERIFY(m_form->close());
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_catcher->boxes().size(), 1);
        QCOMPARE(m_catcher->boxes()[0].text, QStringLiteral("File access denied."));

        // Nothing is written afterwards either, whichever way the program then ends.
        unblockStockFile();
        // The form object outlives its close here, so its document can be asked once more to save.
        // With the block removed there is no stock file at all; if the decision not to save were
        // forgotten, this call would create one with the 26 bottles.
        m_form->document().saveChanges();
        QVERIFY(!QFile::exists(QStringLiteral("daten.dat")));
    }

    void closingAfterAFailedLoad_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QByteArray>("saved");
        // A cut-short (30, 40): 30 is loaded, the 100 % mark is not.
        const QByteArray twelveBytes = stockBytes({30, 40}).left(12);
        // Nothing was changed, so nothing is written. Saving here would replace what is left of
        // the second record with a mark that was never read.
        QTest::newRow("no click leaves the file as it is") << twelveBytes << "" << twelveBytes;
        // 30 + 20 = 50, and the purchase sets the mark to 50 as well, so both records have a value
        // worth saving.
        QTest::newRow("a crate saves what the window shows")
            << twelveBytes << "1" << stockBytes({50, 50});
    }
    void closingAfterAFailedLoad() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, clicks);
        QFETCH(QByteArray, saved);
        writeStockFile(stored);
        QVERIFY(openForm());
        QCOMPARE(m_catcher->boxes().size(), 1);
        clickAll(clicks);

        QVERIFY(m_form->close());
        QCOMPARE(readStockFile(), saved);
        // Still only the box from the failed load; the close adds none.
        QCOMPARE(m_catcher->boxes().size(), 1);
    }

    void infoTwiceKeepsThePanelShown() {
        QVERIFY(openForm());
        click("Button3");
        QVERIFY(panelShown());
        click("Button3");
        QVERIFY(panelShown());
        click("Button4");
        QVERIFY(!panelShown());
        click("Button3");
        QVERIFY(panelShown());
        // findChildren finds hidden widgets as well, so a second panel made by a later press would
        // be counted here.
        QCOMPARE(m_form->findChildren<TPanel*>().size(), 1);
    }

    void closingThePanelLeavesTheCountAlone() {
        writeStockFile(stockBytes({6, 20}));
        QVERIFY(openForm());
        // The take to 5 turns the bar red. A window that merely loaded 5 would be green, so
        // working the display out afresh when the panel closes would show up in the colour.
        click("Button2");
        click("Button3");
        QVERIFY(panelShown());
        click("Button4");

        QVERIFY(!panelShown());
        QCOMPARE(label2().text(), CountText(5));
        QCOMPARE(gauge1().Progress(), 25);
        QCOMPARE(gauge1().ForeColor(), red);
    }

    void closingWithThePanelShownSaves() {
        QVERIFY(openForm());
        click("Button1");
        click("Button3");
        QVERIFY(m_form->close());
        QCOMPARE(readStockFile(), stockBytes({20, 20}));
    }

    void memoHoldsTheNoticeAndCannotBeEdited() {
        QVERIFY(openForm());
        click("Button3");
        auto& memo = control<QPlainTextEdit>("Memo1");
        const QStringList lines = memo.toPlainText().split(u'\n');
        // Checked before lines[0] and lines[1] are read, which have to exist.
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines[0].contains(QStringLiteral("kopiert")));
        QVERIFY(lines[1].contains(QStringLiteral("ausdrücklich")));
        QVERIFY(lines[1].contains(QStringLiteral("erwünscht")));
        QCOMPARE(lines.mid(2),
                 (QStringList{"", "Autor: Flaschomat-Team", "", "Email: flaschomat@example.org"}));
        QVERIFY(memo.isReadOnly());
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo.frameShape(), QFrame::NoFrame);

        const QString before = memo.toPlainText();
        // A scroll area gets its mouse events through its viewport, while keys go to the memo
        // itself. Typing, deleting in both directions and a line break must all leave the text
        // alone.
        QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QTest::keyClicks(&memo, QStringLiteral("Bier"));
        QTest::keyClick(&memo, Qt::Key_Backspace);
        QTest::keyClick(&memo, Qt::Key_Delete);
        QTest::keyClick(&memo, Qt::Key_Return);
        QCOMPARE(memo.toPlainText(), before);
    }

    // Each row is named after the control it checks. The panel and its controls exist once
    // "Info" has been pressed, so these tests press it first.
    void controlsSitWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Image1") << QRect(0, 0, 300, 300);
        QTest::newRow("Gauge1") << QRect(8, 272, 281, 17);
        QTest::newRow("Button1") << QRect(72, 72, 153, 25);
        QTest::newRow("Button2") << QRect(72, 112, 153, 25);
        QTest::newRow("Button3") << QRect(272, 8, 25, 25);
        QTest::newRow("Panel1") << QRect(0, 40, 297, 257);
        // Geometry is relative to the parent widget: y 216 in a panel that starts at y 40 lies at
        // y 256 in the window.
        QTest::newRow("Button4") << QRect(96, 216, 113, 25); // in the panel
        QTest::newRow("Memo1") << QRect(16, 16, 273, 193);   // in the panel
    }
    void controlsSitWhereTheLayoutPutsThem() {
        QFETCH(QRect, geometry);
        QVERIFY(openForm());
        click("Button3");
        QCOMPARE(taggedControl().geometry(), geometry);
    }

    void labelsFitTheirTextAndKeepTheirLeftEdge_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("clicks");
        // A single record of 8 bytes: reading the second one fails, and the label keeps its design
        // text.
        QTest::newRow("design text after a failed start") << stockBytes({1}) << "";
        QTest::newRow("one digit") << stockBytes({7, 20}) << "";
        QTest::newRow("three digits") << stockBytes({100, 100}) << "";
        QTest::newRow("no beer") << stockBytes({1, 20}) << "2";
    }
    void labelsFitTheirTextAndKeepTheirLeftEdge() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, clicks);
        writeStockFile(stored);
        QVERIFY(openForm());
        clickAll(clicks);

        for (const QLabel* label : {&control<QLabel>("Label1"), &label2()}) {
            // sizeHint() follows the current text, so an equal size shows that the label was
            // fitted again after its last change.
            QCOMPARE(label->size(), label->sizeHint());
            const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(label->width() >= textWidth, qPrintable(label->text()));
            QVERIFY(m_form->rect().contains(label->geometry()));
        }
        QCOMPARE(label2().pos(), QPoint(56, 160));
        QCOMPARE(control<QLabel>("Label1").pos(), QPoint(0, 0));
        // The title stays clear of the "Info" button.
        QVERIFY(control<QLabel>("Label1").geometry().right() < 272);
    }

    void buttonCaptionsFit_data() {
        QTest::addColumn<QString>("caption");
        QTest::newRow("Button1") << QStringLiteral("1 Kiste gekauft");
        QTest::newRow("Button2") << QStringLiteral("1 Flasche entnommen");
        QTest::newRow("Button3") << QStringLiteral("Info");
        QTest::newRow("Button4") << QStringLiteral("Schließen");
    }
    void buttonCaptionsFit() {
        QFETCH(QString, caption);
        QVERIFY(openForm());
        click("Button3");
        // The cast is not checked at run time; it holds because each row names a push button, and
        // a new row must do so too.
        const auto& button = static_cast<QPushButton&>(taggedControl());
        QCOMPARE(button.text(), caption);
        // Measured with the font the button really gets, so the result depends on the fonts
        // installed.
        QVERIFY(button.fontMetrics().horizontalAdvance(caption) <= button.width());
    }

    void fontsAreAskedForByName_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        const QString sansSerif = QStringLiteral("MS Sans Serif");
        const QString verdana = QStringLiteral("Verdana");
        QTest::newRow("TForm1") << sansSerif << 11 << false;
        QTest::newRow("Label1") << verdana << 32 << true;
        QTest::newRow("Label2") << verdana << 21 << true;
        QTest::newRow("Button1") << sansSerif << 11 << true;
        QTest::newRow("Button2") << sansSerif << 11 << true;
        QTest::newRow("Button3") << sansSerif << 11 << false;
        QTest::newRow("Gauge1") << sansSerif << 11 << false;
        QTest::newRow("Button4") << sansSerif << 11 << false;
        QTest::newRow("Memo1") << sansSerif << 11 << false;
    }
    void fontsAreAskedForByName() {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QVERIFY(openForm());
        click("Button3");
        // font() tells what was asked for: family() keeps the requested name even where that font
        // is not installed and another one is drawn. pixelSize() is -1 for a font sized in points,
        // so the sizes have to be set in pixels.
        const QFont font = taggedControl().font();
        QCOMPARE(font.family(), family);
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(font.bold(), bold);
    }

    void colours() {
        QVERIFY(openForm());
        const auto& title = control<QLabel>("Label1");
        // Without the fill the palette's Window colour would be set but not painted, and the
        // picture behind the label would show through.
        QVERIFY(title.autoFillBackground());
        QCOMPARE(title.palette().color(QPalette::Window), QColor(0, 0, 160));
        QCOMPARE(title.palette().color(QPalette::WindowText), QColor(Qt::white));
        QVERIFY(label2().autoFillBackground());
        QCOMPARE(label2().palette().color(QPalette::Window), QColor(Qt::white));
        click("Button3");
        const auto& panel = control<QWidget>("Panel1");
        QVERIFY(panel.autoFillBackground());
        QCOMPARE(panel.palette().color(QPalette::Window), QColor(0, 0, 160));
    }

    void panelCaptionLiesUnderTheMemo() {
        QVERIFY(openForm());
        click("Button3");
        auto& panel = control<TPanel>("Panel1");
        QCOMPARE(panel.caption(), QStringLiteral("Panel1"));
        // The corner is at 297 / 2 - 30 = 118 and 257 / 2 - 8 = 120. The rectangle lies wholly
        // under the memo, which covers 16 to 288 across and 16 to 208 down.
        const QRect middle(panel.width() / 2 - 30, panel.height() / 2 - 8, 60, 16);
        // Counts the pixels that have exactly the text colour; smoothed edges differ from it and
        // do not count. The grab draws the panel's children too, so a memo on top hides the
        // caption from it.
        const auto captionPixels = [&] {
            const QImage picture = panel.grab(middle).toImage();
            int count = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    count +=
                        picture.pixelColor(x, y) == panel.palette().color(QPalette::WindowText);
            return count;
        };
        QCOMPARE(captionPixels(), 0);
        // The same spot must show the caption once the memo is gone; otherwise the 0 above could
        // mean that no caption is drawn at all.
        control<QWidget>("Memo1").hide();
        QVERIFY(captionPixels() > 0);
    }

    // The labels over the picture leave it a ragged area; each row is a point in one of its parts.
    void backgroundPictureIsShown_data() {
        QTest::addColumn<QPoint>("point");
        QTest::newRow("bottom left corner") << QPoint(2, 298);
        QTest::newRow("beside the title, below Info") << QPoint(290, 36);
        QTest::newRow("between the buttons and the count") << QPoint(40, 150);
        QTest::newRow("left of the count") << QPoint(10, 172);
        QTest::newRow("right of the count") << QPoint(292, 172);
        QTest::newRow("between the count and the bar") << QPoint(40, 240);
    }
    void backgroundPictureIsShown() {
        QFETCH(QPoint, point);
        QVERIFY(openForm());
        const QPixmap picture = control<TImage>("Image1").picture();
        QCOMPARE(picture.size(), QSize(300, 300));
        // Opaque pixels in the window's own format are copied as they are when painted.
        QCOMPARE(picture.toImage().format(), QImage::Format_RGB32);
        // The window shows the picture's own pale pixels there, not the form colour.
        const QImage shown = m_form->grab().toImage();
        // The picture lies at (0, 0) and has the size of the window, so a point has the same
        // coordinates in both. This needs a grab with one pixel per unit of the window, that is, a
        // device pixel ratio of 1.
        QCOMPARE(shown.pixelColor(point), picture.toImage().pixelColor(point));
        QVERIFY(shown.pixelColor(point).lightness() > 200);
    }

    void windowIsFixedAndCentred() {
        QVERIFY(openForm());
        QCOMPARE(m_form->windowTitle(), QStringLiteral("FLASCHOMAT"));
        QCOMPARE(m_form->size(), QSize(300, 300));
        QCOMPARE(m_form->minimumSize(), QSize(300, 300));
        QCOMPARE(m_form->maximumSize(), QSize(300, 300));
        QVERIFY(m_form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(m_form->windowFlags() & Qt::WindowCloseButtonHint);
        const QPoint screenCentre = m_form->screen()->availableGeometry().center();
        // Centred in the area that desktop bars leave free. One pixel of slack allows for the
        // rounding of integer centres: 300 pixels starting at 0 have their centre at 299 / 2 =
        // 149.
        QVERIFY((m_form->geometry().center() - screenCentre).manhattanLength() <= 1);
    }

    void controlsAreStackedInCreationOrder() {
        QVERIFY(openForm());
        QCOMPARE(m_form->childAt(80, 80)->objectName(), QStringLiteral("Button1"));
        click("Button3");
        QStringList order;
        // For widgets the order of children() is also the stacking order, lowest first. Child
        // objects that are not widgets have no place in it and are skipped.
        for (const QObject* child : m_form->children())
            if (child->isWidgetType())
                order.append(child->objectName());
        QCOMPARE(order, (QStringList{"Image1", "Label1", "Gauge1", "Label2", "Button1", "Button2",
                                     "Button3", "Panel1"}));
        // The panel starts at y 40, so "Info" at the top stays within reach. The point (80, 80),
        // which hit Button1 before, now hits something inside the panel; childAt returns the
        // innermost widget, hence isAncestorOf.
        QCOMPARE(m_form->childAt(280, 20)->objectName(), QStringLiteral("Button3"));
        QVERIFY(control<QWidget>("Panel1").isAncestorOf(m_form->childAt(80, 80)));
    }

    void tabOrder_data() {
        QTest::addColumn<bool>("panelShown");
        QTest::addColumn<QStringList>("focusChain");
        QTest::newRow("panel hidden") << false << QStringList{"Button2", "Button3", "Button1"};
        QTest::newRow("panel shown")
            << true << QStringList{"Button2", "Button3", "Button4", "Memo1", "Button1"};
    }
    void tabOrder() {
        // Inside this function the name hides the method panelShown().
        QFETCH(bool, panelShown);
        QFETCH(QStringList, focusChain);
        QVERIFY(openForm());
        if (panelShown)
            click("Button3");
        // Starting on Button1 and ending the expected chain with it makes a full circle, 3 presses
        // with the panel hidden and 5 with it shown.
        control<QWidget>("Button1").setFocus();
        QStringList visited;
        for (qsizetype i = 0; i < focusChain.size(); ++i) {
            // Each Tab goes to the widget that has the focus by then, so the memo too must pass
            // the key on instead of keeping it.
            QTest::keyClick(m_form->focusWidget(), Qt::Key_Tab);
            visited.append(m_form->focusWidget()->objectName());
        }
        QCOMPARE(visited, focusChain);
    }

    void keysPressTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void keysPressTheFocusedButton() {
        QFETCH(int, key);
        QVERIFY(openForm());
        auto& buy = control<QPushButton>("Button1");
        buy.setFocus();
        // Space presses a QPushButton as it is, while Enter and Return can depend on its
        // autoDefault or default setting, so each key has its own row. One crate on an empty stock
        // makes 20.
        QTest::keyClick(&buy, Qt::Key(key));
        QCOMPARE(label2().text(), CountText(20));
    }

    void accessibleNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessibleName");
        // The empty name stands for the window itself.
        QTest::newRow("window") << ""
                                << "FLASCHOMAT";
        QTest::newRow("title") << "Label1"
                               << "Titel: FLASCHOMAT";
        QTest::newRow("stock label follows its text") << "Label2"
                                                      << "Noch 20 Flaschen";
        QTest::newRow("bar") << "Gauge1"
                             << "Bestand in Prozent";
        QTest::newRow("Button1") << "Button1"
                                 << "1 Kiste gekauft";
        QTest::newRow("Button2") << "Button2"
                                 << "1 Flasche entnommen";
        QTest::newRow("Button3") << "Button3"
                                 << "Info";
        QTest::newRow("panel") << "Panel1"
                               << "Programminformation";
        QTest::newRow("Button4") << "Button4"
                                 << "Schließen";
        QTest::newRow("memo") << "Memo1"
                              << "Hinweis und Autor";
    }
    void accessibleNames() {
        QFETCH(QString, name);
        QFETCH(QString, accessibleName);
        QVERIFY(openForm());
        // Changes the label from its start text, so its row fails if the accessible name stays at
        // "Noch 0 Flaschen". The press on "Info" after it creates the controls for the last three
        // rows.
        click("Button1");
        click("Button3");
        QWidget& widget = name.isEmpty() ? *m_form : control<QWidget>(name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    }

  private:
    bool openForm() { return showNewForm(m_form); }

    template <class Widget> Widget& control(const QString& name) {
        return controlOf<Widget>(*m_form, name);
    }
    // The control named by the current data row, or the window itself for "TForm1".
    QWidget& taggedControl() {
        // The tag is the name of the row being run, so this works only in tests whose rows are
        // named after controls; renaming such a row changes what it checks.
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        return name == QStringLiteral("TForm1") ? *m_form : control<QWidget>(name);
    }
    QLabel& label2() { return control<QLabel>(QStringLiteral("Label2")); }
    TGauge& gauge1() { return control<TGauge>(QStringLiteral("Gauge1")); }
    bool panelShown() {
        // Null until "Info" is pressed for the first time, which counts as not shown.
        const auto* panel = m_form->findChild<QWidget*>(QStringLiteral("Panel1"));
        return panel && panel->isVisible();
    }
    void click(const char* button) {
        // Returns when the button's handler has finished; for a take that runs the alert, that is
        // after the tones and the answered warning.
        QTest::mouseClick(&control<QPushButton>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    // "1" clicks "1 Kiste gekauft", "2" clicks "1 Flasche entnommen".
    void clickAll(const QString& clicks) {
        // Any character but '1' takes a bottle, so "12" buys a crate and then takes one from it.
        for (const QChar button : clicks)
            click(button == u'1' ? "Button1" : "Button2");
    }

    // Members are destroyed in reverse order, so the form goes before catcher and directory here
    // as well, just as in cleanup.
    std::optional<TemporaryWorkingDirectory> m_workingDirectory;
    std::optional<MessageBoxCatcher> m_catcher;
    std::unique_ptr<FormUnderTest> m_form;
};

QTEST_MAIN(FormTest)
#include "FormTest.moc"
