/*
 * Checks that unsaved counts reach "daten.dat" when the program is ended from outside, by a stop
 * signal, by quitting or by a logout. Before each test init() builds a fresh working directory,
 * box catcher, form and saver; the test then changes the stock with buyCrate() and sets off one
 * kind of ending. The saver reports its exit status to a callback that appends it to exitStatuses,
 * so the test process outlives the signals it raises. The last test runs the real program as a
 * child process instead.
 */
#include "ApplicationIdentity.h"
#include "MessageBoxCatcher.h"
#include "SessionEndSaver.h"
#include "Unit1.h"
#include "WindowFixture.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// Whatever the code under test writes to the standard error output while it lives.
class StderrCapture {
  public:
    StderrCapture() : saved(::dup(STDERR_FILENO)) {
        file.open();
        // Text still buffered from before goes to the old standard error, not into the captured
        // file.
        std::fflush(stderr);
        ::dup2(file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    QString text() {
        restore();
        // The duplicated descriptor shares its offset with the file, so captured output leaves it
        // at the end.
        file.seek(0);
        return QString::fromLocal8Bit(file.readAll());
    }

  private:
    void restore() {
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        // Marks the stream as restored, so the destructor does nothing after text() has been
        // called.
        saved = -1;
    }

    QTemporaryFile file;
    int saved;
};

// Stands in for the session manager: gives a fixed answer and remembers whether the logout was
// cancelled.
class FakeLogout : public LogoutControl {
  public:
    explicit FakeLogout(bool userCanBeAsked) : userCanBeAsked(userCanBeAsked) {}
    bool allowsInteraction() override { return userCanBeAsked; }
    void cancel() override { cancelled = true; }

    bool userCanBeAsked;
    bool cancelled = false;
};

// True once the process has a handler of its own for the signal.
bool CatchesSignal(qint64 pid, int signalNumber) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The line holds a hexadecimal mask in which signal n has bit n - 1. SIGTERM is 15, so a
        // mask of 4000 shifted right by 14 gives 1.
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    }
    return false;
}

} // namespace

class SessionEndTest : public QObject {
    Q_OBJECT

  private slots:
    // The directory changes first, so relative file names used by the form and the saver land in
    // the temporary one. All tests share this object, hence the clearing of exitStatuses.
    void init() {
        workingDirectory.emplace();
        catcher.emplace();
        form = std::make_unique<TForm1>();
        exitStatuses.clear();
        saver = std::make_unique<SessionEndSaver>(
            *form, [this](int status) { exitStatuses.append(status); });
    }

    // Runs against the order of init(): the saver was built on the form and goes before it, and
    // the working directory is left last.
    void cleanup() {
        saver.reset();
        form.reset();
        catcher.reset();
        workingDirectory.reset();
    }

    void stopSignalSavesAndEnds_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void stopSignalSavesAndEnds() {
        QFETCH(int, signalNumber);
        buyCrate();
        // Nothing is stored yet, so the bytes compared below must come from the save after the
        // signal.
        QCOMPARE(ReadStockFile(), QByteArray());

        // The signal goes to this very process and would end it without the saver's handler.
        // QTRY_COMPARE then runs the event loop until the callback has delivered the status.
        std::raise(signalNumber);
        QTRY_COMPARE(exitStatuses, QList<int>{0});
        QCOMPARE(ReadStockFile(), StockBytes({20, 20}));
        QVERIFY(catcher->boxes().isEmpty());
    }

    void failedSaveAfterASignalEndsWithAnError() {
        buyCrate();
        // Blocked only after the purchase, so the save set off by the signal is the one that
        // fails.
        BlockStockFile();
        StderrCapture errors;

        std::raise(SIGTERM);
        QTRY_COMPARE(exitStatuses, QList<int>{1});
        QCOMPARE(errors.text(), ApplicationTitle() + QStringLiteral(": File access denied.\n"));
        QVERIFY(catcher->boxes().isEmpty());
    }

    void quittingSavesWhatTheWindowHasNotSaved() {
        buyCrate();
        // aboutToQuit is a private signal, so it is invoked by name; its receivers run while the
        // application stays alive.
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        QCOMPARE(ReadStockFile(), StockBytes({20, 20}));
    }

    void quittingAfterTheWindowClosedDoesNotSaveAgain() {
        buyCrate();
        QVERIFY(form->close());
        // With the file gone, a second save would show by creating it again.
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
        // A failed save is reported in one of two ways: a box and a cancelled logout if the user
        // can be asked, otherwise a line on standard error with the logout left to go on.
        QTest::newRow("saved") << false << true << false << false << "";
        QTest::newRow("failed, user asked: logout cancelled") << true << true << true << true << "";
        QTest::newRow("failed, nobody to ask: error printed")
            << true << false << false << false
            << ApplicationTitle() + QStringLiteral(": File access denied.\n");
    }
    void logout() {
        QFETCH(bool, blocked);
        QFETCH(bool, userCanBeAsked);
        QFETCH(bool, boxShown);
        QFETCH(bool, cancelled);
        QFETCH(QString, printed);

        buyCrate();
        if (blocked)
            BlockStockFile();
        FakeLogout logout(userCanBeAsked);
        StderrCapture errors;
        SaveAtLogout(*form, logout);

        QCOMPARE(errors.text(), printed);
        QCOMPARE(logout.cancelled, cancelled);
        QCOMPARE(catcher->boxes().size(), boxShown ? 1 : 0);
        if (boxShown) {
            QCOMPARE(catcher->boxes()[0].text, QStringLiteral("File access denied."));
            QCOMPARE(catcher->boxes()[0].icon, QMessageBox::Critical);
        }
        // When blocked, a directory stands in the file's place and there are no bytes to compare.
        if (!blocked)
            QCOMPARE(ReadStockFile(), StockBytes({20, 20}));
    }

    void logoutAfterASaveWithoutChangesDoesNotSaveAgain() {
        buyCrate();
        FakeLogout logout(true);
        SaveAtLogout(*form, logout);
        // The first call has saved the change, so the second must find nothing to do and leave the
        // file missing.
        QVERIFY(QFile::remove(QStringLiteral("daten.dat")));
        SaveAtLogout(*form, logout);
        QVERIFY(!QFile::exists(QStringLiteral("daten.dat")));

        // A count changed after the logout was cancelled is saved at the next one.
        buyCrate();
        SaveAtLogout(*form, logout);
        QCOMPARE(ReadStockFile(), StockBytes({40, 40}));
    }

    void programSavesOnSigterm() {
        saver.reset(); // the program installs its own handlers
        // The third record shows whether the program has rewritten the file: it saves two, so 99
        // is gone afterwards while 30 and 40 remain.
        WriteStockFile(StockBytes({30, 40, 99}));
        QProcess program;
        program.start(QStringLiteral(FLASCHOMAT_PROGRAM));
        QVERIFY(program.waitForStarted());
        // A started process may not have reached its handler yet, and a SIGTERM sent that early
        // would kill it without a save.
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(program.processId(), SIGTERM), 20000);

        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        // Death by the signal itself would count as CrashExit; a normal exit means the handler led
        // to an orderly end.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(ReadStockFile(), StockBytes({30, 40}));
    }

  private:
    // One click adds 20 to both stored counts: {20, 20} after the first, {40, 40} after a second.
    void buyCrate() {
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    }

    std::optional<TemporaryWorkingDirectory> workingDirectory;
    std::optional<MessageBoxCatcher> catcher;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<SessionEndSaver> saver;
    QList<int> exitStatuses;
};

QTEST_MAIN(SessionEndTest)
#include "SessionEndTest.moc"
