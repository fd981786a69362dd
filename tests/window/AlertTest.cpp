#include "AlertHoldsInput.h"
#include "FormUnderTest.h"
#include "HeldTonesPlayer.h"
#include "LastCrateAlert.h"
#include "MessageBoxCatcher.h"
#include "StockFileBytes.h"
#include "TemporaryWorkingDirectory.h"
#include "TryUntil.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The ways a button is pressed.
enum class PressSource { accessibilityAction, mouse, key };

// Longer than a button takes to answer an accessibility action (it shows itself pressed for
// 100 ms first).
constexpr int actionSettleMs = 300;

void press(QPushButton& button, PressSource source) {
    switch (source) {
    case PressSource::accessibilityAction: {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
        if (!accessible || !accessible->actionInterface())
            qFatal("%s offers no accessibility actions", qPrintable(button.objectName()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        break;
    }
    case PressSource::mouse:
        QTest::mouseClick(&button, Qt::LeftButton);
        break;
    case PressSource::key:
        QTest::keyClick(&button, Qt::Key_Return);
        break;
    }
}

} // namespace

// The last-crate alert against everything that might happen while it runs: presses from every
// source, a sound device that never takes a sample, the application quitting.
class AlertTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        m_workingDirectory.emplace();
        releaseHeldTones();
    }

    void cleanup() {
        m_form.reset();
        m_workingDirectory.reset();
    }

    // Nothing pressed during the tones or while the warning is up runs inside the alert: the
    // file still holds the count of the take when the warning shows, and afterwards only the
    // take has changed anything. A press after the alert acts as usual.
    void pressesDuringTheAlertDoNotRun_data() {
        QTest::addColumn<PressSource>("source");
        QTest::newRow("accessibility action") << PressSource::accessibilityAction;
        QTest::newRow("mouse") << PressSource::mouse;
        QTest::newRow("key") << PressSource::key;
    }
    void pressesDuringTheAlertDoNotRun() {
        QFETCH(PressSource, source);
        holdTones();
        writeStockFile(stockBytes({20, 20}));
        QVERIFY(openForm());

        bool pressedDuringTones = false;
        int warningsShown = 0;
        QByteArray stockFileDuringWarning;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!AlertHoldsInput::active())
                return;
            auto* warning = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!warning && pressedDuringTones)
                return;
            if (warning && !warning->isVisible())
                return;
            for (const char* name : {"Button1", "Button2", "Button3"})
                press(button(name), source);
            if (!warning) {
                // The tones go on for long enough for a late answer to fall inside them.
                pressedDuringTones = true;
                QTimer::singleShot(actionSettleMs, this, [] { releaseHeldTones(); });
                return;
            }
            QTest::qWait(actionSettleMs);
            ++warningsShown;
            stockFileDuringWarning = readStockFile();
            warning->accept();
        });
        poll.start(5);
        QTest::mouseClick(&button("Button2"), Qt::LeftButton);
        poll.stop();
        QTest::qWait(actionSettleMs);

        QVERIFY(pressedDuringTones);
        QCOMPARE(warningsShown, 1);
        QCOMPARE(stockFileDuringWarning, stockBytes({19, 20}));
        QCOMPARE(label2().text(), QStringLiteral("Noch 19 Flaschen"));
        QVERIFY(!panelShown());
        QCOMPARE(readStockFile(), stockBytes({19, 20}));

        press(button("Button2"), source);
        TRY_COMPARE(label2().text(), QStringLiteral("Noch 18 Flaschen"));
        QCOMPARE(readStockFile(), stockBytes({18, 20}));
    }

    // A sound device that never takes a sample holds the tones up for no more than the time
    // limit of two seconds; the warning shows, the window closes and saves. While that player is
    // stuck, the next alert shows its warning without starting another; once it is free, tones play
    // again.
    void stuckSoundDeviceIsLeftBehind() {
        holdTones();
        const int startedBefore = tonesStarted();
        writeStockFile(stockBytes({20, 20}));
        QVERIFY(openForm());
        std::optional<MessageBoxCatcher> catcher(std::in_place);

        const Clock::time_point clicked = Clock::now();
        QTest::mouseClick(&button("Button2"), Qt::LeftButton);
        QCOMPARE(catcher->boxes().size(), 1);
        QCOMPARE(catcher->boxes()[0].text, lastCrateWarning);
        // Two seconds, and up to one more for a busy machine.
        const auto waited = catcher->boxes()[0].shownAt - clicked;
        QVERIFY2(
            waited >= 1500ms && waited < 3s,
            qPrintable(
                QStringLiteral("the warning after %1 ms")
                    .arg(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count())));
        QCOMPARE(tonesStarted(), startedBefore + 1);
        QVERIFY(m_form->close());
        QCOMPARE(readStockFile(), stockBytes({19, 20}));

        writeStockFile(stockBytes({20, 20}));
        QVERIFY(openForm());
        catcher.emplace();
        QTest::mouseClick(&button("Button2"), Qt::LeftButton);
        QCOMPARE(catcher->boxes().size(), 1);
        QCOMPARE(tonesStarted(), startedBefore + 1);

        // Free, and from now on quick to end, so that the next tones need not be waited for.
        silenceTones();
        // The released player ends on its own thread; until it has, a take shows the warning
        // alone.
        for (int take = 0; take < 100 && tonesStarted() == startedBefore + 1; ++take) {
            writeStockFile(stockBytes({20, 20}));
            QVERIFY(openForm());
            catcher.emplace();
            QTest::mouseClick(&button("Button2"), Qt::LeftButton);
            QCOMPARE(catcher->boxes().size(), 1);
        }
        QCOMPARE(tonesStarted(), startedBefore + 2);
    }

    // Keys and clicks from the window system wait while the tones play: the event loop that keeps
    // the window answering a screen reader handles everything but them. A Tab pressed during the
    // tones leaves the focus where it was until the warning is up.
    void windowSystemInputWaitsForTheTones() {
        holdTones();
        writeStockFile(stockBytes({20, 20}));
        QVERIFY(openForm());
        const MessageBoxCatcher catcher;
        QPushButton& take = button("Button2");
        std::optional<QWidget*> focusDuringTones;
        QTimer::singleShot(100, this, [&] {
            QWindow* window = m_form->windowHandle();
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QWindowSystemInterface::handleKeyEvent<
                    QWindowSystemInterface::AsynchronousDelivery>(window, type, Qt::Key_Tab,
                                                                  Qt::NoModifier);
            QTimer::singleShot(300, this, [&] {
                if (AlertHoldsInput::active())
                    focusDuringTones = QApplication::focusWidget();
                releaseHeldTones();
            });
        });
        QTest::mouseClick(&take, Qt::LeftButton);
        QVERIFY(focusDuringTones.has_value());
        QCOMPARE(*focusDuringTones, static_cast<QWidget*>(&take));
        QCOMPARE(catcher.boxes().size(), 1);
    }

    // The application quits during the tones (a stop signal, a logout): the alert ends at once,
    // with no warning, although the sound device still holds its player.
    void quittingDuringTheTonesEndsTheAlert() {
        holdTones();
        writeStockFile(stockBytes({20, 20}));
        QVERIFY(openForm());
        const MessageBoxCatcher catcher;
        QTimer::singleShot(100, this, [] { QCoreApplication::exit(0); });
        const Clock::time_point clicked = Clock::now();
        QTest::mouseClick(&button("Button2"), Qt::LeftButton);
        QVERIFY(Clock::now() - clicked < 1500ms);
        QVERIFY(catcher.boxes().isEmpty());
        QVERIFY(!AlertHoldsInput::active());
        QCOMPARE(readStockFile(), stockBytes({19, 20}));
        // The process ends with the player still held: nothing waits for it.
    }

  private:
    bool openForm() { return showNewForm(m_form); }

    QPushButton& button(const char* name) {
        return controlOf<QPushButton>(*m_form, QString::fromLatin1(name));
    }
    QLabel& label2() { return controlOf<QLabel>(*m_form, QStringLiteral("Label2")); }
    bool panelShown() {
        const auto* panel = m_form->findChild<QWidget*>(QStringLiteral("Panel1"));
        return panel && panel->isVisible();
    }

    std::optional<TemporaryWorkingDirectory> m_workingDirectory;
    std::unique_ptr<FormUnderTest> m_form;
};

QTEST_MAIN(AlertTest)
#include "AlertTest.moc"
