/*
 * Checks that stock changes still unsaved reach the file, or a failure is reported, whichever way
 * the program ends: stop signal, logout, quit or loss of the display. Most tests make a change
 * whose own save is blocked, play one ending and compare the stock file, the printed errors, the
 * caught boxes and the recorded statuses. The saver gets callbacks that only record a status, so
 * the test process outlives each ending. One test instead starts the real program and sends it
 * SIGTERM. Window, saver and working directory are made anew for each test and each data row.
 */
#include "ErrorLine.h"
#include "FormUnderTest.h"
#include "MessageBoxCatcher.h"
#include "StderrCapture.h"
#include "StockFileBytes.h"
#include "TemporaryWorkingDirectory.h"
#include "TryUntil.h"
#include "lifetime/SessionEndSaver.h"
#include "window/ApplicationTitle.h"
#include "window/ErrorBox.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Answers the question whether the user can be asked with a fixed value and only records a cancel,
// so that no session manager is needed.
class FakeLogout : public LogoutControl {
  public:
    explicit FakeLogout(bool mayAsk) : userCanBeAsked(mayAsk) {}
    bool allowsInteraction() override { return userCanBeAsked; }
    void cancel() override { cancelled = true; }

    bool userCanBeAsked;
    bool cancelled = false;
};

// True once the process has a handler of its own for the signal.
bool catchesSignal(qint64 pid, int signalNumber) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that has already gone has no status file. False then makes a polling caller go on
    // until its time limit.
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // SigCgt is a hexadecimal mask in which signal n has bit n - 1. SIGTERM is 15, so a mask
        // of 4000 shifted right by 14 gives 1. The 7 skips the label "SigCgt:".
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    }
    return false;
}

// The ways out that end() can play, as a column of test data.
enum class Ending { stopSignal, logout, quit, displayLost };

} // namespace

class SessionEndTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // The order matters: the window works with the stock file in the working directory, so the
        // directory comes first, and the saver is given the window's document, so it comes last.
        m_workingDirectory.emplace();
        m_catcher.emplace();
        m_form = std::make_unique<FormUnderTest>();
        // Qt Test runs all tests and rows on one object, so statuses of the previous one would
        // still be here.
        m_exitStatuses.clear();
        m_displayLossEndings.clear();
        makeSaver();
    }

    void cleanup() {
        // Taken down in reverse: the saver goes before the window whose document it was given, and
        // the directory goes when nothing uses it any more.
        m_saver.reset();
        m_form.reset();
        m_catcher.reset();
        m_workingDirectory.reset();
    }

    void stopSignalSavesAndEnds_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void stopSignalSavesAndEnds() {
        QFETCH(int, signalNumber);
        buyCrateLeavingItUnsaved();
        // No file yet: the bytes found later can only come from the ending, not from the click.
        QCOMPARE(readStockFile(), noStockFile);

        std::raise(signalNumber);
        // The ending need not have happened when raise() returns, so the status is waited for. The
        // list must hold exactly one 0: a second ending would fail the comparison too.
        TRY_COMPARE(m_exitStatuses, QList<int>{0});
        // A crate adds 20 to both counts, here starting from an empty stock.
        QCOMPARE(readStockFile(), stockBytes({20, 20}));
        QVERIFY(m_catcher->boxes().isEmpty());
    }

    void failedSaveAfterASignalEndsWithAnError() {
        // Blocked before the click and left so: the click's save fails, and so does the one at the
        // signal.
        blockStockFile();
        buyCrate();
        // Capturing starts after the click, so that only what the ending prints is compared.
        StderrCapture errors;

        std::raise(SIGTERM);
        TRY_COMPARE(m_exitStatuses, QList<int>{1});
        QCOMPARE(QString::fromLocal8Bit(errors.take()),
                 applicationTitle() + QStringLiteral(": File access denied.\n"));
        QVERIFY(m_catcher->boxes().isEmpty());
    }

    void quittingSavesWhatTheWindowHasNotSaved() {
        buyCrateLeavingItUnsaved();
        // Invoked by name because aboutToQuit is a private signal that only Qt itself can emit.
        // Nothing really quits, and the test can look at the file afterwards.
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        QCOMPARE(readStockFile(), stockBytes({20, 20}));
    }

    void quittingAfterTheWindowClosedDoesNotSaveAgain() {
        buyCrate();
        QVERIFY(m_form->close());
        // The file is removed as a probe: a second save would bring it back.
        QVERIFY(QFile::remove(QStringLiteral("daten.dat")));
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        QVERIFY(!QFile::exists(QStringLiteral("daten.dat")));
    }

    void logout_data() {
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("userCanBeAsked");
        QTest::addColumn<bool>("boxShown");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("printed");
        QTest::newRow("saved") << false << true << false << false << "";
        QTest::newRow("failed, user asked: logout cancelled") << true << true << true << true << "";
        // The session manager hears of the failure: Qt reports a cancelled save as failed.
        QTest::newRow("failed, nobody to ask: error printed, failure reported")
            << true << false << false << true
            << applicationTitle() + QStringLiteral(": File access denied.\n");
    }
    void logout() {
        QFETCH(bool, blocked);
        QFETCH(bool, userCanBeAsked);
        QFETCH(bool, boxShown);
        QFETCH(bool, cancelled);
        QFETCH(QString, printed);

        // Blocked during the click in every row, even the one called "saved": otherwise the click
        // would save the change itself and the logout would have nothing left to do.
        blockStockFile();
        buyCrate();
        if (!blocked)
            unblockStockFile();
        FakeLogout logout(userCanBeAsked);
        StderrCapture errors;
        saveAtLogout(m_form->document(), logout, report());

        QCOMPARE(QString::fromLocal8Bit(errors.take()), printed);
        QCOMPARE(logout.cancelled, cancelled);
        QCOMPARE(m_catcher->boxes().size(), boxShown ? 1 : 0);
        if (boxShown) {
            QCOMPARE(m_catcher->boxes()[0].text, QStringLiteral("File access denied."));
            QCOMPARE(m_catcher->boxes()[0].icon, QMessageBox::Critical);
        }
        if (!blocked)
            QCOMPARE(readStockFile(), stockBytes({20, 20}));
    }

    // The session manager ends the program (Die) with a quit while the window is open: nobody is
    // there to answer a box, so the stock is saved as a close saves it, and a failure is printed
    // and ends the program with status 1.
    void sessionManagerEndsTheProgram_data() {
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("printed");
        QTest::newRow("saved") << false << 0 << "";
        QTest::newRow("failed") << true << 1
                                << applicationTitle() + QStringLiteral(": File access denied.\n");
    }
    void sessionManagerEndsTheProgram() {
        QFETCH(bool, blocked);
        QFETCH(int, exitStatus);
        QFETCH(QString, printed);
        m_form->show();
        // The case under test is a quit with the window open, so it has to be on the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        buyCrateLeavingItUnsaved();
        // Blocked a second time, because buyCrateLeavingItUnsaved() ends by unblocking the file.
        if (blocked)
            blockStockFile();
        StderrCapture errors;

        QEvent quit(QEvent::Quit);
        // sendEvent() delivers the event before it returns, so the status is compared at once,
        // without the waiting that a signal needs.
        QCoreApplication::sendEvent(qApp, &quit);
        QCOMPARE(m_exitStatuses, QList<int>{exitStatus});
        QCOMPARE(QString::fromLocal8Bit(errors.take()), printed);
        QVERIFY(m_catcher->boxes().isEmpty());
        if (!blocked)
            QCOMPARE(readStockFile(), stockBytes({20, 20}));
    }

    void logoutAfterASaveWithoutChangesDoesNotSaveAgain() {
        buyCrateLeavingItUnsaved();
        FakeLogout logout(true);
        saveAtLogout(m_form->document(), logout, report());
        QCOMPARE(readStockFile(), stockBytes({20, 20}));
        QVERIFY(QFile::remove(QStringLiteral("daten.dat")));
        // With nothing changed since the last save, this logout must leave the removed file
        // missing.
        saveAtLogout(m_form->document(), logout, report());
        QVERIFY(!QFile::exists(QStringLiteral("daten.dat")));

        // A count changed after the logout was cancelled is saved at the next one.
        buyCrateLeavingItUnsaved();
        saveAtLogout(m_form->document(), logout, report());
        // The counts live on in the window although the file was removed: 20 and 20 from the first
        // crate plus 20 each from the second make 40 and 40.
        QCOMPARE(readStockFile(), stockBytes({40, 40}));
    }

    void endingWithoutAClickWritesNothing_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<Ending>("ending");
        // 12 bytes: the second record cannot be read, the load fails and the state is (30, 0).
        const QByteArray failedLoad = stockBytes({30, 40}).left(12);
        QTest::newRow("failed load, stop signal") << failedLoad << Ending::stopSignal;
        QTest::newRow("failed load, logout") << failedLoad << Ending::logout;
        QTest::newRow("failed load, quit") << failedLoad << Ending::quit;
        QTest::newRow("failed load, display lost") << failedLoad << Ending::displayLost;
        // The 99 comes after the two counts that a save in these tests writes. A save from the
        // counts alone would lose it, so even a rewrite with the same 30 and 40 would show.
        QTest::newRow("loaded stock, stop signal")
            << stockBytes({30, 40, 99}) << Ending::stopSignal;
    }
    void endingWithoutAClickWritesNothing() {
        QFETCH(QByteArray, stored);
        QFETCH(Ending, ending);
        reopenWith(stored);

        // No button was clicked, so the file must keep its bytes, even those that could not be
        // loaded: saving the state (30, 0) would destroy what is left of the user's stock.
        end(ending);
        QCOMPARE(readStockFile(), stored);
    }

    void displayLossWarnings_data() {
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("saves");
        QTest::newRow("X server gone")
            << "The X11 connection broke (error 1). Did the X11 server die?" << true;
        QTest::newRow("X server gone, Xlib")
            << "The X11 connection broke: I/O error (code 1)" << true;
        QTest::newRow("compositor gone")
            << "The Wayland connection broke. Did the Wayland compositor die?" << true;
        QTest::newRow("Wayland protocol error")
            << "The Wayland connection experienced a fatal error: Protocol error" << true;
        // Guards against taking every warning for a lost display: this one must neither save nor
        // end the program.
        QTest::newRow("any other warning") << "This plugin does not support raise()" << false;
    }
    void displayLossWarnings() {
        QFETCH(QString, warning);
        QFETCH(bool, saves);
        buyCrateLeavingItUnsaved();

        // The warning still reaches the handler installed before (here the test's own).
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
        // The text goes through "%s" so that it is never read as a format. The message handler
        // runs inside this call, so file and statuses can be compared right after it.
        qWarning("%s", qPrintable(warning));
        QCOMPARE(readStockFile(), saves ? stockBytes({20, 20}) : noStockFile);
        // Ended by the program with 1, whatever a Qt release would give.
        QCOMPARE(m_displayLossEndings, saves ? QList<int>{1} : QList<int>{});
    }

    void failedSaveWhenTheDisplayIsLostIsPrinted() {
        blockStockFile();
        buyCrate();
        StderrCapture errors;
        QTest::ignoreMessage(QtWarningMsg, "The X11 connection broke (error 1).");
        qWarning("The X11 connection broke (error 1).");
        // The status is 1 after a successful save as well, so the printed line is what tells the
        // two cases apart.
        QCOMPARE(QString::fromLocal8Bit(errors.take()),
                 applicationTitle() + QStringLiteral(": File access denied.\n"));
        QCOMPARE(m_displayLossEndings, QList<int>{1});
    }

    void stopSignalsAfterTheEndAreIgnored() {
        buyCrate();
        std::raise(SIGTERM);
        TRY_COMPARE(m_exitStatuses, QList<int>{0});
        m_saver.reset(); // as the program's main() returns

        // The default action would end this test here, as it ended the program with 143.
        for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGTERM})
            std::raise(signalNumber);
        // Still the single 0 from the first signal: the later ones must not report another ending.
        QCOMPARE(m_exitStatuses, QList<int>{0});
        QCOMPARE(readStockFile(), stockBytes({20, 20}));
    }

    void failedStopSignalSetupIsReported() {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizers' own checks need the file descriptors that this test takes away");
#endif
        // The saver from init() goes first, so that the signals are set up anew under the lowered
        // limit.
        m_saver.reset();
        StderrCapture errors;
        {
            // Room for one more file descriptor only: the signal pipe needs two.
            const int lowestFree = ::dup(STDIN_FILENO);
            ::close(lowestFree);
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            const rlimit saved = limit;
            // The limit is one above the highest number allowed. If 7 is the lowest free
            // descriptor, 0 to 6 are taken and a limit of 8 leaves only 7, so pipe2 fails with
            // EMFILE. Only the soft limit is lowered, as it can be raised again without
            // privileges.
            limit.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
            ::setrlimit(RLIMIT_NOFILE, &limit);
            // The limit is low only while the saver is made; it is restored before the test opens
            // files again.
            makeSaver();
            ::setrlimit(RLIMIT_NOFILE, &saved);
        }
        QCOMPARE(QString::fromLocal8Bit(errors.take()),
                 applicationTitle() + QStringLiteral(": Stop signals cannot be caught (pipe2: Too "
                                                     "many open files): SIGTERM, SIGHUP and SIGINT "
                                                     "end the program without saving.\n"));
        // Everything else goes on.
        buyCrate();
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        QCOMPARE(readStockFile(), stockBytes({20, 20}));
    }

    void programEndsWithZeroOnStopSignals_data() {
        QTest::addColumn<bool>("burst");
        QTest::newRow("one SIGTERM") << false;
        // Signals that go on arriving while the program shuts down must not change its exit
        // status.
        QTest::newRow("SIGTERM until it has ended") << true;
    }
    void programEndsWithZeroOnStopSignals() {
        QFETCH(bool, burst);
        m_saver.reset(); // the program installs its own handlers
        const QByteArray stored = stockBytes({30, 40, 99});
        writeStockFile(stored);
        QProcess program;
        program.start(QStringLiteral(FLASCHOMAT_PROGRAM));
        QVERIFY(program.waitForStarted());
        // Until its handler is installed, SIGTERM would kill the program by the default action,
        // and the test would fail for being too early.
        TRY_VERIFY_WITHIN(catchesSignal(program.processId(), SIGTERM), 20000);

        program.terminate();
        const QDeadlineTimer deadline(20000);
        // Waiting 1 ms a round sends signals in quick succession until the program has ended, at
        // most for 20 seconds. Without burst the loop is skipped and the one signal above is all.
        while (burst && !program.waitForFinished(1) && !deadline.hasExpired())
            program.terminate();
        program.waitForFinished(20000);
        QCOMPARE(program.state(), QProcess::NotRunning);
        // A process killed by a signal is reported as CrashExit, so this shows that the program
        // ended by itself. The exit code below means something only then.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Nothing was clicked: the file is left exactly as it was.
        QCOMPARE(readStockFile(), stored);
    }

  private:
    void buyCrate() {
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("Button1")),
                          Qt::LeftButton);
    }

    // A click whose own save failed: what the ways out must still save. The stock file is gone.
    void buyCrateLeavingItUnsaved() {
        blockStockFile();
        buyCrate();
        unblockStockFile();
        // Makes sure of the starting point: with nothing unsaved, the endings would have nothing
        // to write and the tests would not show what they are meant to.
        QVERIFY(m_form->document().hasUnsavedChanges());
    }

    SaveErrorReport report() {
        // Two ways to report a failure: a box for a user who can answer it, a line on stderr
        // otherwise. m_form is looked up when the box is shown, not when the report is made.
        return {[this](const QString& text) { showErrorBox(m_form.get(), text); }, printErrorLine};
    }

    void makeSaver() {
        // The new saver is built before the assignment frees an old one. Callers that already have
        // one therefore reset it first, or two would exist side by side for a moment.
        m_saver = std::make_unique<SessionEndSaver>(
            m_form->document(), report(), [this](int status) { m_exitStatuses.append(status); },
            [this](int status) { m_displayLossEndings.append(status); });
    }

    // A new window and m_saver that load the given stock file.
    void reopenWith(const QByteArray& stored) {
        m_saver.reset();
        m_form.reset();
        // Written after the old window has gone and before the new one is made, so that the old
        // one cannot change the file and the new one finds it when it loads.
        writeStockFile(stored);
        m_form = std::make_unique<FormUnderTest>();
        makeSaver();
    }

    void end(Ending ending) {
        switch (ending) {
        case Ending::stopSignal:
            std::raise(SIGTERM);
            // Only this ending has to be waited for; the others have done their work when their
            // call returns.
            TRY_COMPARE(m_exitStatuses, QList<int>{0});
            break;
        case Ending::logout: {
            // Nobody can be asked, so a failed save would be printed instead of opening a box.
            FakeLogout logout(false);
            saveAtLogout(m_form->document(), logout, report());
            break;
        }
        case Ending::quit:
            QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
            break;
        case Ending::displayLost:
            QTest::ignoreMessage(QtWarningMsg, "The X11 connection broke (error 1).");
            qWarning("The X11 connection broke (error 1).");
            break;
        }
    }

    // Optionals and pointers, so that init() and cleanup() can make and destroy these for every
    // test in an order of their choosing.
    std::optional<TemporaryWorkingDirectory> m_workingDirectory;
    std::optional<MessageBoxCatcher> m_catcher;
    std::unique_ptr<FormUnderTest> m_form;
    std::unique_ptr<SessionEndSaver> m_saver;
    QList<int> m_exitStatuses;
    // Kept apart from m_exitStatuses because the saver has a separate callback for a lost display;
    // a test can thus tell which of the two was called.
    QList<int> m_displayLossEndings;
};

// Also creates the application object behind qApp, which the quit tests need.
QTEST_MAIN(SessionEndTest)
#include "SessionEndTest.moc"
