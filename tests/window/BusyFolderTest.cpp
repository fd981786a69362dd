#include "FormUnderTest.h"
#include "StockFileBytes.h"
#include "TemporaryWorkingDirectory.h"
#include "TryUntil.h"

#include "SteppedFileSystem.h"
#include "StockFileWatcher.h"
#include "stock/Stock.h"
#include "stock/StockDocument.h"
#include "stock/StockFile.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <stop_token>
#include <thread>

namespace {

// Counts the times the stock file is opened, which every read of the stock does.
class CountingFileSystem final : public SteppedFileSystem {
  public:
    int open(const char* path, int flags, mode_t mode) override {
        if (std::strcmp(path, stockFileName) == 0)
            ++m_stockFileOpens;
        return SteppedFileSystem::open(path, flags, mode);
    }
    int openat(int folder, const char* path, int flags, mode_t mode) override {
        if (std::strcmp(path, stockFileName) == 0)
            ++m_stockFileOpens;
        return SteppedFileSystem::openat(folder, path, flags, mode);
    }
    int stockFileOpens() const { return m_stockFileOpens; }

  private:
    std::atomic<int> m_stockFileOpens = 0;
};

struct CountingDocumentHolder {
    CountingFileSystem m_fileSystem;
    StockDocument m_heldDocument{m_fileSystem};
};

// The window over a stock document whose reads of the stock file are counted.
class CountingForm : private CountingDocumentHolder, public TForm1 {
  public:
    CountingForm() : TForm1(m_heldDocument) {}
    int stockFileOpens() const { return m_fileSystem.stockFileOpens(); }
};

// Another program saving a file of its own into the folder every few milliseconds, by a new file
// renamed over the old one, as careful editors save.
class BusyNeighbour {
  public:
    BusyNeighbour()
        : m_thread([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  const int fd = ::open("neighbour.new", O_WRONLY | O_CREAT | O_TRUNC, 0600);
                  if (fd >= 0) {
                      const bool written = ::write(fd, "x", 1) == 1;
                      ::close(fd);
                      if (written && ::rename("neighbour.new", "neighbour.txt") == 0)
                          ++m_writes;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    int writes() const { return m_writes; }

  private:
    std::atomic<int> m_writes = 0;
    std::jthread m_thread;
};

// The file system's stamps are coarse; a stock file stamped within the last two whole seconds
// (three at the most) is read at any change of the folder, as its stamps cannot tell a second
// save from the first.
constexpr int racyStampMs = 3000;

} // namespace

class BusyFolderTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { m_workingDirectory.emplace(); }
    void cleanup() { m_workingDirectory.reset(); }

    // In a folder that another program writes to all the time, a window shows another copy's
    // save within a second, and reads the stock file only when it has changed.
    void anotherCopysSaveIsShownInABusyFolder() {
        writeStockFile(stockBytes({40, 40}));
        QTest::qWait(racyStampMs + 200);
        CountingForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const auto& label = *form.findChild<QLabel*>(QStringLiteral("Label2"));
        QCOMPARE(label.text(), QString::fromStdString(CountText(40)));
        QTest::qWait(200);
        const int opensBefore = form.stockFileOpens();

        const BusyNeighbour neighbour;
        QTest::qWait(500);
        QVERIFY2(neighbour.writes() > 20, qPrintable(QString::number(neighbour.writes())));
        QCOMPARE(form.stockFileOpens(), opensBefore);

        StockDocument otherCopy;
        otherCopy.load();
        otherCopy.change(TakeBottle);
        QCOMPARE(readStockFile(), stockBytes({39, 40}));
        TRY_COMPARE_WITHIN(label.text(), QString::fromStdString(CountText(39)), 1000);
        QVERIFY(form.stockFileOpens() > opensBefore);
    }

    // A save within the same tick of the file system's clock as the one before, of the same size
    // and in place, leaves the file's stamps as they were; it is read all the same. Each round
    // has another chance to fall within one tick. (From Linux 6.13 on, a change right after a
    // look at the file gets a finer stamp, and two saves never share one.)
    void aSecondSaveWithinOneStampIsRead() {
        constexpr int rounds = 5;
        for (int round = 0; round < rounds; ++round) {
            writeStockFile(stockBytes({40, 40}));
            const StockFileWatcher watcher;
            QSignalSpy changes(&watcher, &StockFileWatcher::stockFileMayHaveChanged);
            writeStockFile(stockBytes({39, 40}));
            QVERIFY2(changes.wait(1000), qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

  private:
    std::optional<TemporaryWorkingDirectory> m_workingDirectory;
};

QTEST_MAIN(BusyFolderTest)
#include "BusyFolderTest.moc"
