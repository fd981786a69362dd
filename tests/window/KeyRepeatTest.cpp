#include "FormUnderTest.h"
#include "HeldTonesPlayer.h"
#include "SinglePressFilter.h"
#include "StockFileBytes.h"
#include "TemporaryWorkingDirectory.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <memory>
#include <optional>

namespace {

// How a keyboard's repeats of a held key reach the program.
enum class Repeats {
    markedPresses,     // presses marked as repeats
    markedPairs,       // a marked release and a marked press each time (Wayland)
    unmarkedPresses,   // presses without mark and without release (X11 with detectable repeats)
    accessibilityCopy, // unmarked presses posted to the window, as the accessibility bridge does
    // An unmarked release and press with one timestamp each time: X11, where Qt marks a repeat
    // only when the server's release and press are queued together. Every key of the hold comes
    // timestamped from the window system, as the X server sends it.
    unmarkedPairs,
};

constexpr int repeatsSent = 5;

} // namespace

// A key held down on a button acts once; pressed again, it acts again.
class KeyRepeatTest : public QObject {
    Q_OBJECT

  private slots:
    // As the program's start does (makeHeldKeysActOnce), once for the application and all its
    // windows; what the window system's own events say of a press is the test's to say (off
    // X11, as here, the program hears nothing).
    void initTestCase() {
        qApp->installEventFilter(new SinglePressFilter(
            [this](const QKeyEvent&) { return m_windowSystemSaysFresh; }, qApp));
    }

    // The tones are not what these tests are about; the warning follows the take at once.
    void init() {
        m_windowSystemSaysFresh.reset();
        m_workingDirectory.emplace();
        silenceTones();
    }

    void cleanup() {
        m_form.reset();
        m_workingDirectory.reset();
    }

    void heldKeyActsOnce_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<Repeats>("repeats");
        QTest::addColumn<QString>("afterHeld");
        QTest::addColumn<QString>("afterFreshPress");
        struct Case {
            const char* button;
            const char* afterHeld;
            const char* afterFreshPress;
        };
        // The window starts with 30 of 40 bottles. "Info" hands the focus to "Schließen" and
        // back, so the fresh press after "Info" lands on "Schließen", and the other way round.
        const Case cases[] = {
            {"Button1", "Noch 50 Flaschen", "Noch 70 Flaschen"},
            {"Button2", "Noch 29 Flaschen", "Noch 28 Flaschen"},
            {"Button3", "Noch 30 Flaschen, Info", "Noch 30 Flaschen"},
            {"Button4", "Noch 30 Flaschen", "Noch 30 Flaschen, Info"},
        };
        const std::pair<const char*, Qt::Key> keys[] = {{"Return", Qt::Key_Return},
                                                        {"Space", Qt::Key_Space}};
        const std::pair<const char*, Repeats> kinds[] = {
            {"marked presses", Repeats::markedPresses},
            {"marked pairs", Repeats::markedPairs},
            {"unmarked presses", Repeats::unmarkedPresses},
            {"accessibility copies", Repeats::accessibilityCopy},
            {"unmarked pairs", Repeats::unmarkedPairs}};
        for (const Case& row : cases)
            for (const auto& [keyName, key] : keys)
                for (const auto& [kindName, kind] : kinds)
                    QTest::addRow("%s %s %s", row.button, keyName, kindName)
                        << QString::fromLatin1(row.button) << int(key) << kind
                        << QString::fromUtf8(row.afterHeld)
                        << QString::fromUtf8(row.afterFreshPress);
    }
    void heldKeyActsOnce() {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(Repeats, repeats);
        QFETCH(QString, afterHeld);
        QFETCH(QString, afterFreshPress);
        m_fromWindowSystem = repeats == Repeats::unmarkedPairs;

        writeStockFile(stockBytes({30, 40}));
        QVERIFY(openForm());
        if (button == QStringLiteral("Button4"))
            QTest::mouseClick(&control<QPushButton>(QStringLiteral("Button3")), Qt::LeftButton);
        control<QPushButton>(button).setFocus();
        QCOMPARE(keyTarget(), &control<QPushButton>(button));

        press(key);
        sendRepeats(repeats, key);
        release(key);
        QCOMPARE(windowState(), afterHeld);

        press(key);
        release(key);
        QCOMPARE(windowState(), afterFreshPress);
    }

    // Return held on "1 Flasche entnommen" takes one bottle; the warning stays up while the key
    // is held, a fresh press dismisses it, and held on, the key takes nothing more.
    void heldKeyOnTheWarningActsOnce_data() {
        QTest::addColumn<Repeats>("repeats");
        QTest::newRow("marked presses") << Repeats::markedPresses;
        QTest::newRow("marked pairs") << Repeats::markedPairs;
        QTest::newRow("unmarked presses") << Repeats::unmarkedPresses;
        QTest::newRow("accessibility copies") << Repeats::accessibilityCopy;
        QTest::newRow("unmarked pairs") << Repeats::unmarkedPairs;
    }
    void heldKeyOnTheWarningActsOnce() {
        QFETCH(Repeats, repeats);
        m_fromWindowSystem = repeats == Repeats::unmarkedPairs;
        writeStockFile(stockBytes({20, 20}));
        QVERIFY(openForm());
        control<QPushButton>(QStringLiteral("Button2")).setFocus();
        const int tonesBefore = tonesStarted();

        int warningsSeen = 0;
        std::optional<bool> openWhileHeld;
        std::optional<bool> closedByFreshPress;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || openWhileHeld)
                return;
            ++warningsSeen;
            sendRepeats(repeats, Qt::Key_Return);
            openWhileHeld = box->isVisible();
            release(Qt::Key_Return);
            press(Qt::Key_Return);
            closedByFreshPress = !box->isVisible();
            if (box->isVisible())
                box->accept();
        });
        poll.start(10);
        press(Qt::Key_Return);
        poll.stop();
        // Still held after the warning has gone: the repeats reach "1 Flasche entnommen".
        sendRepeats(repeats, Qt::Key_Return);
        release(Qt::Key_Return);

        QCOMPARE(warningsSeen, 1);
        QCOMPARE(tonesStarted(), tonesBefore + 1);
        QVERIFY(openWhileHeld && *openWhileHeld);
        QVERIFY(closedByFreshPress && *closedByFreshPress);
        QCOMPARE(control<QLabel>(QStringLiteral("Label2")).text(),
                 QStringLiteral("Noch 19 Flaschen"));
        QCOMPARE(readStockFile(), stockBytes({19, 20}));
    }

    // Two presses within one millisecond, as a macro tool, voice control or switch access sends
    // them, and Qt marks as a repeat: where the server's own events show two fresh presses (X11
    // with detectable repeats), they count twice. Where they say nothing (the server sends a
    // release before each repeat), nothing tells such a pair from a repeat: it counts once.
    void quickPressesWithinOneMillisecond_data() {
        QTest::addColumn<bool>("serverShowsFreshPresses");
        QTest::addColumn<QString>("afterTwoPresses");
        QTest::newRow("server shows fresh presses") << true << "Noch 70 Flaschen";
        QTest::newRow("server shows nothing") << false << "Noch 50 Flaschen";
    }
    void quickPressesWithinOneMillisecond() {
        QFETCH(bool, serverShowsFreshPresses);
        QFETCH(QString, afterTwoPresses);
        if (serverShowsFreshPresses)
            m_windowSystemSaysFresh = true;
        writeStockFile(stockBytes({30, 40}));
        QVERIFY(openForm());
        control<QPushButton>(QStringLiteral("Button1")).setFocus();

        m_serverTime += keyIntervalMs;
        for (int press = 0; press < 2; ++press) {
            sendFromWindowSystem(QEvent::KeyPress, Qt::Key_Return, m_serverTime);
            sendFromWindowSystem(QEvent::KeyRelease, Qt::Key_Return, m_serverTime);
        }
        QCOMPARE(windowState(), afterTwoPresses);
    }

  private:
    bool openForm() { return showNewForm(m_form); }

    template <class Widget> Widget& control(const QString& name) {
        return controlOf<Widget>(*m_form, name);
    }

    // Where the window system sends a key: the focused control of the modal box if one is up,
    // otherwise of the window.
    QWidget* keyTarget() {
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            window = m_form.get();
        return window->focusWidget() ? window->focusWidget() : window;
    }

    void press(int key) { sendKey(QEvent::KeyPress, key); }
    void release(int key) { sendKey(QEvent::KeyRelease, key); }

    // A fresh press or a release, some time after the key event before it.
    void sendKey(QEvent::Type type, int key) {
        if (m_fromWindowSystem) {
            m_serverTime += keyIntervalMs;
            sendFromWindowSystem(type, key, m_serverTime);
        } else {
            QTest::simulateEvent(keyTarget(), type == QEvent::KeyPress, key, {}, {}, false);
        }
    }

    void sendFromWindowSystem(QEvent::Type type, int key, ulong timestamp) {
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
            keyTarget()->window()->windowHandle(), timestamp, type, key, {});
    }

    void sendRepeats(Repeats repeats, int key) {
        for (int i = 0; i < repeatsSent; ++i) {
            switch (repeats) {
            case Repeats::markedPresses:
                QTest::simulateEvent(keyTarget(), true, key, {}, {}, true);
                break;
            case Repeats::markedPairs:
                QTest::simulateEvent(keyTarget(), false, key, {}, {}, true);
                QTest::simulateEvent(keyTarget(), true, key, {}, {}, true);
                break;
            case Repeats::unmarkedPresses:
                QTest::simulateEvent(keyTarget(), true, key, {}, {}, false);
                break;
            case Repeats::accessibilityCopy:
                // Not spontaneous and without a timestamp, delivered through the window to its
                // focused control.
                QCoreApplication::postEvent(keyTarget()->window()->windowHandle(),
                                            new QKeyEvent(QEvent::KeyPress, key, {}));
                QCoreApplication::sendPostedEvents();
                break;
            case Repeats::unmarkedPairs:
                m_serverTime += keyIntervalMs;
                sendFromWindowSystem(QEvent::KeyRelease, key, m_serverTime);
                sendFromWindowSystem(QEvent::KeyPress, key, m_serverTime);
                break;
            }
        }
    }

    QString windowState() {
        const auto* panel = m_form->findChild<QWidget*>(QStringLiteral("Panel1"));
        const QString count = control<QLabel>(QStringLiteral("Label2")).text();
        return panel && panel->isVisible() ? count + QStringLiteral(", Info") : count;
    }

    // Milliseconds between two key events of the window system: a repeat rate of 30 a second.
    static constexpr ulong keyIntervalMs = 33;

    std::optional<TemporaryWorkingDirectory> m_workingDirectory;
    std::unique_ptr<FormUnderTest> m_form;
    bool m_fromWindowSystem = false;
    std::optional<bool> m_windowSystemSaysFresh;
    ulong m_serverTime = 1'000'000;
};

QTEST_MAIN(KeyRepeatTest)
#include "KeyRepeatTest.moc"
