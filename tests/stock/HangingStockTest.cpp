#include "FileFixture.h"
#include "HangingFileSystem.h"
#include "RowName.h"
#include "stock/Stock.h"
#include "stock/StockDocument.h"
#include "stock/StockFile.h"
#include "StockFileLock.h"
#include "stock/StockIoError.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Room for a loaded machine and the sanitizers on top of a limit; far below the minute a hung
// network share keeps a call in the kernel.
constexpr auto margin = 1500ms;
// A click waits for the lock's limit and the few steps after it.
constexpr auto clickLimit = stockLockWaitLimit + 250ms;

// Retries as the window's timer does, until everything is saved or the time is up.
bool retryUntilSaved(StockDocument& document) {
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
        if (document.retrySave().saved && !document.hasUnsavedChanges())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

template <typename Step> Clock::duration timed(Step&& step) {
    const auto start = Clock::now();
    step();
    return Clock::now() - start;
}

// The label a take shows on the given stock.
std::optional<std::string> labelAfterTake(double bottles, double full) {
    StockState state{bottles, full};
    return TakeBottle(state).LabelText;
}

bool waitUntilHung(const HangingFileSystem& fileSystem) {
    const auto deadline = Clock::now() + 10s;
    while (fileSystem.hung() == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return fileSystem.hung() > 0;
}

// Another program's write lock on the stock file, held with a descriptor of its own.
class ForeignLock {
  public:
    ForeignLock() : m_fd(::open(stockFileName, O_RDWR)) {
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        m_locked = m_fd >= 0 && ::fcntl(m_fd, F_OFD_SETLK, &range) == 0;
    }
    ~ForeignLock() { letGo(); }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;
    bool locked() const { return m_locked; }
    void letGo() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

  private:
    int m_fd;
    bool m_locked = false;
};

struct HungCall {
    const char* name;
    HangingFileSystem::Call call;
    int passing;
    double storedWhileHung; // bottles
};

void PrintTo(const HungCall& row, std::ostream* out) {
    *out << row.name;
}

const HungCall hungCalls[] = {
    {"Open", HangingFileSystem::Call::anyStep, 0, 100},
    {"Lock", HangingFileSystem::Call::lock, 0, 100},
    // After the new numbers are written, before they are renamed into place.
    {"Flush", HangingFileSystem::Call::flush, 0, 100},
    // The folder's flush after the rename: the save has taken effect, its caller does not know.
    {"FlushAfterRename", HangingFileSystem::Call::flush, 1, 99},
};

class HungSave : public InTemporaryDirectory, public testing::WithParamInterface<HungCall> {};

// The click is shown at once and kept unsaved; later clicks wait for it without a wait of their
// own; once the file system answers, the hung save ends and the retry saves the rest, each click
// exactly once.
TEST_P(HungSave, ClicksAreShownAndSavedExactlyOnce) {
    writeStockRecords(stockFileName, {100, 100});
    HangingFileSystem fileSystem;
    StockDocument document(fileSystem);
    document.load();
    fileSystem.hangAt(GetParam().call, GetParam().passing);

    StockDisplay display;
    EXPECT_LT(timed([&] { display = document.change(TakeBottle); }), clickLimit + margin);
    ASSERT_TRUE(waitUntilHung(fileSystem));
    EXPECT_EQ(display.LabelText, labelAfterTake(100, 100));
    EXPECT_EQ(document.state().BottleCount, 99);
    EXPECT_TRUE(document.hasUnsavedChanges());

    // Neither another click nor the retry nor a refresh waits for the hung save.
    EXPECT_LT(timed([&] { display = document.change(TakeBottle); }), margin);
    EXPECT_EQ(display.LabelText, labelAfterTake(99, 100));
    EXPECT_LT(timed([&] { EXPECT_FALSE(document.retrySave().saved); }), margin);
    EXPECT_LT(timed([&] { EXPECT_FALSE(document.refresh()); }), margin);
    EXPECT_EQ(document.state().BottleCount, 98);
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({GetParam().storedWhileHung, 100}));

    fileSystem.release();
    ASSERT_TRUE(retryUntilSaved(document));
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({98, 100}));
    EXPECT_EQ(document.state().BottleCount, 98);

    document.change(TakeBottle);
    EXPECT_FALSE(document.hasUnsavedChanges());
    EXPECT_TRUE(document.retrySave().saved);
    document.saveForClose();
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({97, 100}));
    EXPECT_TRUE(fileSystem.openDescriptors().empty());
}

// The close does not wait for a hung save beyond the lock's limit: it reports the file as
// locked, and the clicks stay for a later close.
TEST_P(HungSave, TheCloseFailsAfterTheLimitAndSucceedsLater) {
    writeStockRecords(stockFileName, {100, 100});
    HangingFileSystem fileSystem;
    StockDocument document(fileSystem);
    document.load();
    fileSystem.hangAt(GetParam().call, GetParam().passing);
    document.change(BuyCrate);
    ASSERT_TRUE(waitUntilHung(fileSystem));

    const auto waited = timed([&] {
        try {
            document.saveForClose();
            ADD_FAILURE() << "the close saved while the file system hung";
        } catch (const StockIoError& error) {
            EXPECT_EQ(std::string(error.what()), stockLockedError().what());
        }
    });
    EXPECT_GE(waited, stockLockWaitLimit);
    EXPECT_LT(waited, stockLockWaitLimit + margin);
    EXPECT_TRUE(document.hasUnsavedChanges());

    fileSystem.release();
    document.saveForClose();
    EXPECT_FALSE(document.hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({120, 120}));
}

INSTANTIATE_TEST_SUITE_P(Rows, HungSave, testing::ValuesIn(hungCalls), RowName());

using HangingStock = InTemporaryDirectory;

// Another copy's save is read under the lock: a hung read leaves the window as it is, and a click
// meanwhile is shown and saved once the read has ended.
TEST_F(HangingStock, AHungRefreshDelaysNothing) {
    writeStockRecords(stockFileName, {50, 100});
    HangingFileSystem fileSystem;
    StockDocument document(fileSystem);
    document.load();
    writeStockRecords(stockFileName, {40, 100});
    fileSystem.hangAt(HangingFileSystem::Call::lock);

    EXPECT_LT(timed([&] { EXPECT_FALSE(document.refresh()); }), margin);
    ASSERT_TRUE(waitUntilHung(fileSystem));
    StockDisplay display;
    EXPECT_LT(timed([&] { display = document.change(TakeBottle); }), margin);
    EXPECT_EQ(display.LabelText, labelAfterTake(50, 100));
    EXPECT_TRUE(document.hasUnsavedChanges());

    fileSystem.release();
    ASSERT_TRUE(retryUntilSaved(document));
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({39, 100}));
    EXPECT_EQ(document.state().BottleCount, 39);
}

// The retry's own save hangs: the retry returns, and the clicks are saved once it ends.
TEST_F(HangingStock, AHungRetryDelaysNothing) {
    writeStockRecords(stockFileName, {100, 100});
    HangingFileSystem fileSystem;
    StockDocument document(fileSystem);
    document.load();
    {
        ForeignLock other;
        ASSERT_TRUE(other.locked());
        document.change(TakeBottle);
        ASSERT_TRUE(document.hasUnsavedChanges());
        fileSystem.hangAt(HangingFileSystem::Call::lock);
    }

    EXPECT_LT(timed([&] { EXPECT_FALSE(document.retrySave().saved); }), margin);
    ASSERT_TRUE(waitUntilHung(fileSystem));
    EXPECT_LT(timed([&] { document.change(TakeBottle); }), margin);
    EXPECT_LT(timed([&] { EXPECT_FALSE(document.retrySave().saved); }), margin);
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({100, 100}));

    fileSystem.release();
    ASSERT_TRUE(retryUntilSaved(document));
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({98, 100}));
}

// A load that hangs at start fails after the limit, as a busy lock would, and is never applied
// later: the clicks made meanwhile are replayed on the stock as stored.
TEST_F(HangingStock, AHungLoadFailsAfterTheLimit) {
    writeStockRecords(stockFileName, {30, 40});
    HangingFileSystem fileSystem;
    StockDocument document(fileSystem);
    fileSystem.hangAt(HangingFileSystem::Call::anyStep);

    EXPECT_LT(timed([&] { EXPECT_THROW(document.load(), StockIoError); }), clickLimit + margin);
    document.change(BuyCrate);
    EXPECT_TRUE(document.hasUnsavedChanges());

    fileSystem.release();
    ASSERT_TRUE(retryUntilSaved(document));
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({50, 50}));
    EXPECT_EQ(document.state().BottleCount, 50);
}

// A save that never ends does not keep the program from ending: the document leaves its file
// thread behind.
TEST_F(HangingStock, ASaveStuckForEverLetsTheProgramEnd) {
    writeStockRecords(stockFileName, {100, 100});
    const auto start = Clock::now();
    EXPECT_EXIT(
        {
            // Never released: it stays reachable for the stuck thread until the process ends.
            static HangingFileSystem* const fileSystem = new HangingFileSystem;
            {
                StockDocument document(*fileSystem);
                document.load();
                fileSystem->hangAt(HangingFileSystem::Call::anyStep);
                document.change(TakeBottle);
                try {
                    document.saveChanges();
                } catch (const StockIoError&) {
                }
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_LT(Clock::now() - start, 2 * stockLockWaitLimit + 5s + margin);
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({100, 100}));
}

} // namespace
