#include "HangingFileSystem.h"
#include "FormUnderTest.h"
#include "MessageBoxCatcher.h"
#include "StockFileBytes.h"
#include "TemporaryWorkingDirectory.h"
#include "TryUntil.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The lock's limit and the steps after it, with room for a loaded machine and the sanitizers;
// far below the minute a hung network share keeps a call in the kernel.
constexpr auto clickLimit = 1250ms;
constexpr auto margin = 1500ms;

// The window on a file system that stops answering, with the document it is made with.
struct HangingWindow {
    HangingFileSystem fileSystem;
    StockDocument document{fileSystem};
    TForm1 form{document};
};

} // namespace

class HangingFileSystemTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        m_workingDirectory.emplace();
        m_catcher.emplace();
        writeStockFile(stockBytes({100, 100}));
        m_window = std::make_unique<HangingWindow>();
        m_window->form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window->form));
    }

    void cleanup() {
        // Whatever still hangs ends now, and the document lets it finish before it goes.
        m_window->fileSystem.release();
        m_window.reset();
        m_catcher.reset();
        m_workingDirectory.reset();
    }

    // The click is shown within the lock's limit, the window goes on answering while the save
    // hangs, and once the file system answers again every click is saved exactly once.
    void aHungSaveLeavesTheWindowAnswering() {
        m_window->fileSystem.hangAt(HangingFileSystem::Call::lock);
        QVERIFY(clickWithin("Button2", clickLimit + margin));
        QCOMPARE(label2().text(), QStringLiteral("Noch 99 Flaschen"));
        QVERIFY(m_window->form.isWindowModified());
        QCOMPARE(m_window->form.windowTitle(), QStringLiteral("FLASCHOMAT[*]"));
        QVERIFY(m_window->fileSystem.hung() > 0);

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(50);
        QTest::qWait(1000);
        QVERIFY(ticks >= 5);
        QVERIFY(clickWithin("Button2", margin));
        QCOMPARE(label2().text(), QStringLiteral("Noch 98 Flaschen"));
        QVERIFY(m_window->form.isWindowModified());
        QCOMPARE(readStockFile(), stockBytes({100, 100}));
        QVERIFY(m_catcher->boxes().isEmpty());

        m_window->fileSystem.release();
        TRY_VERIFY_WITHIN(!m_window->form.isWindowModified(), 5000);
        QCOMPARE(m_window->form.windowTitle(), QStringLiteral("FLASCHOMAT"));
        QCOMPARE(readStockFile(), stockBytes({98, 100}));
        QCOMPARE(label2().text(), QStringLiteral("Noch 98 Flaschen"));

        click("Button2");
        QCOMPARE(readStockFile(), stockBytes({97, 100}));
        QVERIFY(m_window->form.close());
        QCOMPARE(readStockFile(), stockBytes({97, 100}));
        QVERIFY(m_catcher->boxes().isEmpty());
    }

    // A close while the save hangs reports it after the lock's limit and keeps the window open;
    // a close once the file system answers saves.
    void aCloseWhileTheSaveHangsShowsTheError() {
        m_window->fileSystem.hangAt(HangingFileSystem::Call::lock);
        click("Button1");
        QVERIFY(m_window->fileSystem.hung() > 0);

        const auto start = Clock::now();
        QVERIFY(!m_window->form.close());
        const auto waited = Clock::now() - start;
        QVERIFY(waited >= 1s);
        QVERIFY(waited < 1s + margin);
        QVERIFY(m_window->form.isVisible());
        QCOMPARE(m_catcher->boxes().size(), 1);
        QCOMPARE(m_catcher->boxes()[0].text, QStringLiteral("File locked by another program."));

        m_window->fileSystem.release();
        QVERIFY(m_window->form.close());
        QCOMPARE(readStockFile(), stockBytes({120, 120}));
    }

  private:
    QLabel& label2() { return controlOf<QLabel>(m_window->form, QStringLiteral("Label2")); }
    void click(const char* button) {
        QTest::mouseClick(&controlOf<QPushButton>(m_window->form, QString::fromLatin1(button)),
                          Qt::LeftButton);
    }
    bool clickWithin(const char* button, Clock::duration limit) {
        const auto start = Clock::now();
        click(button);
        return Clock::now() - start < limit;
    }

    std::optional<TemporaryWorkingDirectory> m_workingDirectory;
    std::optional<MessageBoxCatcher> m_catcher;
    std::unique_ptr<HangingWindow> m_window;
};

QTEST_MAIN(HangingFileSystemTest)
#include "HangingFileSystemTest.moc"
