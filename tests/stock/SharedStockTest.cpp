#include "FileFixture.h"
#include "RowName.h"
#include "SteppedFileSystem.h"
#include "stock/Stock.h"
#include "stock/StockDocument.h"
#include "stock/StockFile.h"
#include "StockFileLock.h"
#include "stock/StockIoError.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<unsigned char>;

// Copies of the program sharing one stock file: each with a document of its own, as separate
// processes have.
class SharedStock : public InTemporaryDirectory {
  protected:
    std::vector<std::unique_ptr<StockDocument>> open(int copies,
                                                     FileSystem& fileSystem = systemFileSystem()) {
        std::vector<std::unique_ptr<StockDocument>> documents;
        for (int copy = 0; copy < copies; ++copy) {
            documents.push_back(std::make_unique<StockDocument>(fileSystem));
            documents.back()->load();
        }
        return documents;
    }
};

struct Turns {
    const char* name;
    int copies;
    StockState before;
    const char*
        clicks; // per click: the copy ('a', 'b', 'c') and the action ('+' crate, '-' bottle)
    StockState after;
};

void PrintTo(const Turns& row, std::ostream* out) {
    *out << row.name;
}

// clang-format off
const Turns turns[] = {
    {"TwoTakeInTurn",        2, {40, 40},  "a- b- a- b-",                                  {36, 40}},
    {"ThreeTakeEightEach",   3, {100, 100}, "a- b- c- a- b- c- a- b- c- a- b- c- "
                                            "a- b- c- a- b- c- a- b- c- a- b- c-",         {76, 100}},
    {"CrateHereBottleThere", 2, {3, 20},   "a+ b- b- a-",                                  {20, 23}},
    {"OneCopyCloses",        2, {10, 20},  "a- a- b- b+",                                  {27, 27}},
};
// clang-format on

class TakingTurns : public SharedStock, public testing::WithParamInterface<Turns> {};

// Every copy's click counts, and each shows the stock as stored after its own click.
TEST_P(TakingTurns, EveryClickCounts) {
    const Turns& row = GetParam();
    writeStockRecords(stockFileName, {row.before.BottleCount, row.before.FullCount});
    auto documents = open(row.copies);
    for (const char* click = row.clicks; *click != '\0'; click += 3) {
        StockDocument& document = *documents[static_cast<std::size_t>(click[0] - 'a')];
        const StockDisplay display = document.change(click[1] == '+' ? BuyCrate : TakeBottle);
        const StockState stored = document.state();
        EXPECT_EQ(display.LabelText, CountText(stored.BottleCount)) << click;
        EXPECT_EQ(fileBytes(stockFileName), encodeRecords({stored.BottleCount, stored.FullCount}));
        if (click[2] == '\0')
            break;
    }
    for (auto& document : documents)
        document->saveForClose();
    EXPECT_EQ(fileBytes(stockFileName),
              encodeRecords({row.after.BottleCount, row.after.FullCount}));
    EXPECT_EQ(namesIn("."), std::vector<std::string>{stockFileName});
}

INSTANTIATE_TEST_SUITE_P(Rows, TakingTurns, testing::ValuesIn(turns), RowName());

// The alert belongs to the take that opened the last crate, in whichever copy it was made.
TEST_F(SharedStock, TheAlertComesOnceWhereTheLastCrateWasOpened) {
    writeStockRecords(stockFileName, {20, 20});
    auto documents = open(2);
    EXPECT_TRUE(documents[0]->change(TakeBottle).LastCrateAlert);
    EXPECT_FALSE(documents[1]->change(TakeBottle).LastCrateAlert);
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({18, 20}));
}

// Closing, ending the session or a stop signal never write an old count over a newer save.
TEST_F(SharedStock, ACloseWritesNothingOverAnotherCopysSave) {
    writeStockRecords(stockFileName, {20, 20});
    auto documents = open(2);
    documents[1]->change(TakeBottle);
    documents[0]->saveChanges();
    documents[0]->saveForClose();
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({19, 20}));
    EXPECT_EQ(documents[0]->state().BottleCount, 19);
}

TEST_F(SharedStock, AnotherCopysSaveIsShownOnce) {
    writeStockRecords(stockFileName, {12, 20});
    auto documents = open(2);
    documents[1]->change(TakeBottle);
    documents[1]->change(TakeBottle);

    const std::optional<StockDisplay> display = documents[0]->refresh();
    ASSERT_TRUE(display.has_value());
    EXPECT_EQ(display->LabelText, "Noch 10 Flaschen");
    EXPECT_EQ(display->BarPercent, 50);
    EXPECT_EQ(display->BarColour, clYellow);
    EXPECT_FALSE(display->LastCrateAlert);
    EXPECT_FALSE(documents[0]->refresh().has_value());
    EXPECT_FALSE(documents[1]->refresh().has_value());
}

// A file cut short by hand while the window is open cannot be read: the click is applied to the
// stock the window shows, and saved.
TEST_F(SharedStock, AFileThatCannotBeReadTakesTheStockShown) {
    writeStockRecords(stockFileName, {20, 20});
    auto documents = open(1);
    writeFileBytes(stockFileName, cut(encodeRecords({5, 5}), 12));
    EXPECT_FALSE(documents[0]->refresh().has_value());
    const StockDisplay display = documents[0]->change(TakeBottle);
    EXPECT_TRUE(display.LastCrateAlert);
    EXPECT_FALSE(documents[0]->hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({19, 20}));
}

// A copy holding the lock for a moment, as during its own save, is waited for.
TEST_F(SharedStock, AChangeWaitsForAShortLock) {
    writeStockRecords(stockFileName, {20, 20});
    auto documents = open(1);
    auto held = std::make_unique<LockedFile>(lockStockFile(systemFileSystem(), LockPurpose::write));
    std::thread release([&held] {
        std::this_thread::sleep_for(200ms);
        held.reset();
    });
    documents[0]->change(TakeBottle);
    release.join();
    EXPECT_FALSE(documents[0]->hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({19, 20}));
}

// A copy stopped while it holds the lock (SIGSTOP, a hung share) does not freeze the others: the
// click is shown and kept as an action, the close reports why it cannot save, and once the lock
// is free the action is replayed on the stock as stored then.
TEST_F(SharedStock, ALockThatIsNeverReleasedLeavesTheClickUnsaved) {
    writeStockRecords(stockFileName, {20, 20});
    auto documents = open(2);
    {
        const LockedFile held = lockStockFile(systemFileSystem(), LockPurpose::write);
        const StockDisplay display = documents[0]->change(BuyCrate);
        EXPECT_EQ(display.LabelText, "Noch 40 Flaschen");
        EXPECT_TRUE(documents[0]->hasUnsavedChanges());
        EXPECT_EQ(fileBytes(stockFileName), encodeRecords({20, 20}));
        try {
            documents[0]->saveForClose();
            ADD_FAILURE() << "no error";
        } catch (const StockIoError& error) {
            EXPECT_STREQ(error.what(), "File locked by another program");
        }
    }
    documents[1]->change(TakeBottle); // (19, 20), saved meanwhile
    documents[0]->saveForClose();
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({39, 39}));
}

// Passes every call on, but lets the test act once, just before the next call of one kind.
class ActingOnce final : public SteppedFileSystem {
  public:
    enum class Before { lock, fstat };

    void arm(Before call, std::function<void()> action) {
        m_call = call;
        m_action = std::move(action);
    }
    int fcntlLock(int fd, int command, struct flock* range) override {
        act(Before::lock);
        return SteppedFileSystem::fcntlLock(fd, command, range);
    }
    int fstat(int fd, struct stat* info) override {
        act(Before::fstat);
        return SteppedFileSystem::fstat(fd, info);
    }

  private:
    void act(Before call) {
        if (m_action && call == m_call)
            std::exchange(m_action, nullptr)();
    }

    Before m_call = Before::lock;
    std::function<void()> m_action;
};

// Another copy replaces the file by rename after this one opened it and before it holds the
// lock: the locked file is no longer the stock, so the lock is taken again on the new one.
TEST_F(SharedStock, AFileRenamedOverTheNameWhileLockingIsLockedAnew) {
    writeStockRecords(stockFileName, {20, 20});
    auto other = open(1);
    ActingOnce fileSystem;
    StockDocument document(fileSystem);
    document.load();
    fileSystem.arm(ActingOnce::Before::lock, [&other] { other[0]->change(TakeBottle); });
    document.change(TakeBottle);
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({18, 20}));
}

// Another program renames a new file over the name after a save opened the old one: the save
// writes to the file under the name, never to the one that is gone, and reports success only
// then.
TEST_F(SharedStock, ASaveNeverWritesToAFileRenamedAway) {
    writeStockRecords(stockFileName, {20, 20});
    ActingOnce fileSystem;
    fileSystem.arm(ActingOnce::Before::fstat, [] {
        writeStockRecords("new.dat", {7, 7});
        fs::rename("new.dat", stockFileName);
    });
    SaveStock({19, 20}, fileSystem);
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({19, 20}));
}

// Any program that can read the file can lock it for reading: a backup, a sync client, a
// curious user. A child process stands in for it, holding an open-file-description lock or a
// classic process lock until the test lets go.
class Reader {
  public:
    Reader(bool classicLock) {
        int ready[2];
        int release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            // Only the test's end of the pipe may keep it open.
            ::close(release[1]);
            ::close(ready[0]);
            const int fd = ::open(stockFileName, O_RDONLY | O_CLOEXEC);
            struct flock range {};
            range.l_type = F_RDLCK;
            range.l_whence = SEEK_SET;
            const bool locked =
                fd >= 0 && ::fcntl(fd, classicLock ? F_SETLK : F_OFD_SETLK, &range) == 0;
            const char answer = locked ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            char go = 0;
            (void)!::read(release[0], &go, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char answer = 0;
        m_locked = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        m_release = release[1];
    }
    ~Reader() { letGo(); }
    bool locked() const { return m_locked; }
    void letGo() {
        if (m_child <= 0)
            return;
        ::close(m_release);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
    }

  private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_locked = false;
};

// The kind of lock that stands in the way of a write lock, as the kernel reports it.
short conflictingLock() {
    const int fd = ::open(stockFileName, O_RDWR | O_CLOEXEC);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_GETLK, &range);
    ::close(fd);
    return range.l_type;
}

struct ReaderCase {
    const char* name;
    bool classicLock;
    bool secondName; // a hard link: the file cannot be replaced, only written in place
};

void PrintTo(const ReaderCase& row, std::ostream* out) {
    *out << row.name;
}

const ReaderCase readerCases[] = {
    {"OpenFileDescriptionLock", false, false},
    {"ClassicLock", true, false},
    {"OpenFileDescriptionLockOnLinkedFile", false, true},
};

class ReaderHoldingALock : public SharedStock, public testing::WithParamInterface<ReaderCase> {
  protected:
    void SetUp() override {
        SharedStock::SetUp();
        writeStockRecords(stockFileName, {100, 100});
        if (GetParam().secondName)
            fs::create_hard_link(stockFileName, "other.dat");
    }
};

// The clicks are shown unsaved, and saved by a retry as soon as the reader lets go, without
// another click.
TEST_P(ReaderHoldingALock, ClicksWaitUnsavedAndAreSavedOnceItLetsGo) {
    auto documents = open(1);
    StockDocument& document = *documents[0];
    Reader reader(GetParam().classicLock);
    ASSERT_TRUE(reader.locked());
    ASSERT_EQ(conflictingLock(), F_RDLCK);

    const auto start = std::chrono::steady_clock::now();
    document.change(TakeBottle);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    document.change(TakeBottle);
    EXPECT_TRUE(document.hasUnsavedChanges());
    EXPECT_FALSE(document.retrySave().saved);
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({100, 100}));

    reader.letGo();
    bool saved = false;
    for (int retry = 0; retry < 10 && !saved; ++retry) {
        saved = document.retrySave().saved;
        if (!saved)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(saved);
    EXPECT_FALSE(document.hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({98, 100}));
}

// A stop signal, a logout or a close while the reader still holds on: with a read lock of its
// own the program knows no copy is saving, and replaces the file by rename, which the reader's
// lock on the old file does not stop. A file that could only be written in place is left alone,
// under the reader's lock, and the clicks stay unsaved.
TEST_P(ReaderHoldingALock, TheProgramsEndSavesByRenameOnly) {
    auto documents = open(1);
    StockDocument& document = *documents[0];
    Reader reader(GetParam().classicLock);
    ASSERT_TRUE(reader.locked());
    document.change(TakeBottle);
    document.change(BuyCrate);
    ASSERT_TRUE(document.hasUnsavedChanges());

    if (GetParam().secondName) {
        try {
            document.saveChanges();
            ADD_FAILURE() << "no error";
        } catch (const StockIoError& error) {
            EXPECT_STREQ(error.what(), "File locked by another program");
        }
        EXPECT_TRUE(document.hasUnsavedChanges());
        EXPECT_EQ(fileBytes(stockFileName), encodeRecords({100, 100}));
        reader.letGo();
        document.saveChanges();
    } else {
        document.saveChanges();
    }
    EXPECT_FALSE(document.hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({119, 119}));
    if (GetParam().secondName) {
        EXPECT_EQ(fileBytes("other.dat"), encodeRecords({119, 119}));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ReaderHoldingALock, testing::ValuesIn(readerCases), RowName());

// A copy that holds the write lock is no reader: the end of the program waits for it and then
// keeps the clicks, and never writes beside it.
TEST_F(SharedStock, AWriterIsNeverSavedAround) {
    writeStockRecords(stockFileName, {20, 20});
    auto documents = open(1);
    const LockedFile held = lockStockFile(systemFileSystem(), LockPurpose::write);
    const auto start = std::chrono::steady_clock::now();
    documents[0]->change(TakeBottle);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_THROW(documents[0]->saveChanges(), StockIoError);
    EXPECT_TRUE(documents[0]->hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({20, 20}));
}

// Two copies ending at once among readers save one after the other; neither loses the other's
// click.
TEST_F(SharedStock, TwoCopiesEndingAmongReadersBothCount) {
    writeStockRecords(stockFileName, {100, 100});
    auto documents = open(2);
    Reader reader(false);
    ASSERT_TRUE(reader.locked());
    documents[0]->change(TakeBottle);
    documents[1]->change(TakeBottle);
    std::thread other([&documents] { documents[1]->saveChanges(); });
    documents[0]->saveChanges();
    other.join();
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({98, 100}));
}

// A file system that keeps no locks: the click is saved without one.
TEST_F(SharedStock, WithoutLocksTheChangeIsSavedAllTheSame) {
    class NoLocks final : public SteppedFileSystem {
      public:
        int fcntlLock(int, int, struct flock*) override {
            errno = ENOLCK;
            return -1;
        }
    } fileSystem;
    writeStockRecords(stockFileName, {20, 20});
    StockDocument document(fileSystem);
    document.load();
    document.change(TakeBottle);
    EXPECT_FALSE(document.hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({19, 20}));
}

// What another copy saved is shown with this copy's unsaved clicks on top.
TEST_F(SharedStock, ARefreshReplaysTheUnsavedClicks) {
    writeStockRecords(stockFileName, {30, 40});
    auto documents = open(2);
    {
        const LockedFile held = lockStockFile(systemFileSystem(), LockPurpose::write);
        documents[0]->change(TakeBottle);
    }
    ASSERT_TRUE(documents[0]->hasUnsavedChanges());
    documents[1]->change(BuyCrate); // (50, 50)
    const std::optional<StockDisplay> display = documents[0]->refresh();
    ASSERT_TRUE(display.has_value());
    EXPECT_EQ(display->LabelText, "Noch 49 Flaschen");
    EXPECT_EQ(documents[0]->state().BottleCount, 49);
    EXPECT_TRUE(documents[0]->hasUnsavedChanges());
}

// After a failed load a click is shown; held locked, the close says why it cannot save.
TEST_F(SharedStock, ACloseAfterAFailedLoadNamesTheLock) {
    writeFileBytes(stockFileName, cut(encodeRecords({30, 40}), 12));
    StockDocument document;
    EXPECT_THROW(document.load(), StockIoError);
    const LockedFile held = lockStockFile(systemFileSystem(), LockPurpose::write);
    document.change(TakeBottle);
    try {
        document.saveForClose();
        FAIL() << "no error";
    } catch (const StockIoError& error) {
        EXPECT_STREQ(error.what(), "File locked by another program");
    }
    EXPECT_EQ(fileBytes(stockFileName), cut(encodeRecords({30, 40}), 12));
}

// A network file system: the file was replaced on the server (ESTALE) at one step of the lock,
// and it keeps pages cached across another machine's save unless told to drop them.
class NetworkFileSystem final : public SteppedFileSystem {
  public:
    enum class Stale { none, open, lock, status };
    explicit NetworkFileSystem(Stale stale) : m_stale(stale) {}

    int openat(int folder, const char* path, int flags, mode_t mode) override {
        if (staleNow(Stale::open, std::string(path) == stockFileName && (flags & O_PATH) == 0))
            return -1;
        return SteppedFileSystem::openat(folder, path, flags, mode);
    }
    int fcntlLock(int fd, int command, struct flock* range) override {
        if (staleNow(Stale::lock, true))
            return -1;
        const int result = SteppedFileSystem::fcntlLock(fd, command, range);
        m_lockedFd = result == 0 && command == F_OFD_SETLK ? fd : m_lockedFd;
        return result;
    }
    int fstat(int fd, struct stat* info) override {
        if (staleNow(Stale::status, fd == m_lockedFd))
            return -1;
        return SteppedFileSystem::fstat(fd, info);
    }
    int fadvise(int fd, off_t offset, off_t length, int advice) override {
        if (fd == m_lockedFd && advice == POSIX_FADV_DONTNEED)
            m_droppedBeforeRead = true;
        return SteppedFileSystem::fadvise(fd, offset, length, advice);
    }
    ssize_t read(int fd, void* buffer, size_t size) override {
        if (fd == m_lockedFd && !m_droppedBeforeRead)
            m_readCached = true;
        return SteppedFileSystem::read(fd, buffer, size);
    }
    int close(int fd) override {
        if (fd == m_lockedFd) {
            m_lockedFd = -1;
            m_droppedBeforeRead = false;
        }
        return SteppedFileSystem::close(fd);
    }

    bool wasStale() const { return m_wasStale; }
    bool readCached() const { return m_readCached; }

  private:
    bool staleNow(Stale step, bool applies) {
        if (m_stale != step || !applies || m_wasStale)
            return false;
        m_wasStale = true;
        errno = ESTALE;
        return true;
    }

    Stale m_stale;
    bool m_wasStale = false;
    int m_lockedFd = -1;
    bool m_droppedBeforeRead = false;
    bool m_readCached = false;
};

struct StaleCase {
    const char* name;
    NetworkFileSystem::Stale stale;
};

void PrintTo(const StaleCase& row, std::ostream* out) {
    *out << row.name;
}

const StaleCase staleCases[] = {
    {"NoneStale", NetworkFileSystem::Stale::none},
    {"StaleAtOpen", NetworkFileSystem::Stale::open},
    {"StaleAtLock", NetworkFileSystem::Stale::lock},
    {"StaleAtStatus", NetworkFileSystem::Stale::status},
};

class OnANetworkShare : public SharedStock, public testing::WithParamInterface<StaleCase> {};

// The replaced file is opened anew and the click saved; every read under the lock comes after
// the cached pages were dropped.
TEST_P(OnANetworkShare, TheClickIsSavedAndReadFresh) {
    writeStockRecords(stockFileName, {20, 20});
    NetworkFileSystem fileSystem(GetParam().stale);
    StockDocument document(fileSystem);
    document.load();
    for (int click = 0; click < 2; ++click) {
        document.change(TakeBottle);
        EXPECT_FALSE(document.hasUnsavedChanges()) << "click " << click + 1;
    }
    EXPECT_EQ(fileSystem.wasStale(), GetParam().stale != NetworkFileSystem::Stale::none);
    EXPECT_FALSE(fileSystem.readCached());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({18, 20}));
    EXPECT_TRUE(fileSystem.openDescriptors().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, OnANetworkShare, testing::ValuesIn(staleCases), RowName());

// A FUSE client that keeps a small file's bytes in a cache of its own, as GlusterFS's quick-read
// does for about a second: reads of the stock file return what it held at the first read, whatever
// another machine has saved since, until a change through this client (a write, a truncation, an
// allocation) makes the client forget them. The kernel's advice does not reach that cache.
class ClientCachingFileSystem final : public SteppedFileSystem {
  public:
    ssize_t read(int fd, void* buffer, size_t size) override {
        const off_t at = m_system.lseek(fd, 0, SEEK_CUR);
        const ssize_t got = SteppedFileSystem::read(fd, buffer, size);
        if (got <= 0 || at < 0 || !isStockFile(fd))
            return got;
        if (!m_copy)
            m_copy = fileBytes(stockFileName);
        const auto from = static_cast<std::size_t>(at);
        if (from < m_copy->size())
            std::memcpy(buffer, m_copy->data() + from,
                        std::min(static_cast<std::size_t>(got), m_copy->size() - from));
        return got;
    }
    ssize_t write(int fd, const void* buffer, size_t size) override {
        forget(fd);
        return SteppedFileSystem::write(fd, buffer, size);
    }
    int ftruncate(int fd, off_t length) override {
        forget(fd);
        return SteppedFileSystem::ftruncate(fd, length);
    }
    int fallocate(int fd, int mode, off_t offset, off_t length) override {
        forget(fd);
        return SteppedFileSystem::fallocate(fd, mode, offset, length);
    }

    int changes() const { return m_changes; }

  private:
    static bool isStockFile(int fd) {
        struct stat opened {};
        struct stat named {};
        return ::fstat(fd, &opened) == 0 && ::stat(stockFileName, &named) == 0 &&
               opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }
    void forget(int fd) {
        if (!isStockFile(fd))
            return;
        ++m_changes;
        m_copy.reset();
    }

    std::optional<Bytes> m_copy;
    int m_changes = 0;
};

// Another machine saves in place while this client still keeps what it read before: the click is
// applied to the other machine's count, not to the client's copy, or that machine's take is lost.
TEST_F(SharedStock, AChangeIsAppliedToAnotherMachinesSaveNotToTheClientsCopy) {
    writeStockRecords(stockFileName, {20, 20});
    fs::create_hard_link(stockFileName, "other.dat");
    ClientCachingFileSystem fileSystem;
    StockDocument document(fileSystem);
    document.load();
    writeStockRecords("other.dat", {15, 20});
    document.change(TakeBottle);
    EXPECT_FALSE(document.hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({14, 20}));
    writeStockRecords("other.dat", {10, 20});
    document.change(TakeBottle);
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({9, 20}));
    EXPECT_TRUE(fileSystem.openDescriptors().empty());
}

// What makes the client forget its copy changes the file's times at least; a window that only
// looks must leave the file as it is.
TEST_F(SharedStock, ALookChangesNothingThroughTheClient) {
    writeStockRecords(stockFileName, {20, 20});
    fs::create_hard_link(stockFileName, "other.dat");
    ClientCachingFileSystem fileSystem;
    StockDocument document(fileSystem);
    document.load();
    writeStockRecords("other.dat", {15, 20});
    document.refresh();
    EXPECT_EQ(fileSystem.changes(), 0);
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({15, 20}));
}

// Another machine renames its save over the name just as this client locks the old file, and the
// client says so only in its own way: its name still leads to the old file for a while, or the
// old file's status fails with ENOENT.
class ReplacedWhileLocking final : public SteppedFileSystem {
  public:
    enum class Sign { nameLeadsToOldFile, oldFileMissing };
    explicit ReplacedWhileLocking(Sign sign) : m_sign(sign) {}

    int fcntlLock(int fd, int command, struct flock* range) override {
        const int result = SteppedFileSystem::fcntlLock(fd, command, range);
        if (result == 0 && command == F_OFD_SETLK && range->l_type == F_WRLCK && !m_replaced) {
            m_replaced = true;
            writeStockRecords("other-machine.tmp", {15, 20});
            fs::rename("other-machine.tmp", stockFileName);
            m_oldFd = fd;
        }
        return result;
    }
    int stat(const char* path, struct stat* info) override {
        if (leadsToOldFile(path))
            return m_system.fstat(m_oldFd, info);
        return SteppedFileSystem::stat(path, info);
    }
    int lstat(const char* path, struct stat* info) override {
        if (leadsToOldFile(path))
            return m_system.fstat(m_oldFd, info);
        return SteppedFileSystem::lstat(path, info);
    }
    int fstat(int fd, struct stat* info) override {
        if (m_sign == Sign::oldFileMissing && fd == m_oldFd) {
            errno = ENOENT;
            return -1;
        }
        return SteppedFileSystem::fstat(fd, info);
    }
    int close(int fd) override {
        if (fd == m_oldFd)
            m_oldFd = -1;
        return SteppedFileSystem::close(fd);
    }

    bool replaced() const { return m_replaced; }

  private:
    bool leadsToOldFile(const char* path) const {
        return m_sign == Sign::nameLeadsToOldFile && m_oldFd >= 0 &&
               std::string(path) == stockFileName;
    }

    Sign m_sign;
    bool m_replaced = false;
    int m_oldFd = -1;
};

struct ReplacedCase {
    const char* name;
    ReplacedWhileLocking::Sign sign;
};

void PrintTo(const ReplacedCase& row, std::ostream* out) {
    *out << row.name;
}

const ReplacedCase replacedCases[] = {
    {"NameLeadsToOldFile", ReplacedWhileLocking::Sign::nameLeadsToOldFile},
    {"OldFileMissing", ReplacedWhileLocking::Sign::oldFileMissing},
};

class ReplacedOnAnotherMachine : public SharedStock,
                                 public testing::WithParamInterface<ReplacedCase> {};

// The click goes to the new file, applied to the other machine's count: neither written into the
// old file nor saved unlocked over the new one.
TEST_P(ReplacedOnAnotherMachine, TheClickIsAppliedToTheNewFile) {
    writeStockRecords(stockFileName, {20, 20});
    ReplacedWhileLocking fileSystem(GetParam().sign);
    StockDocument document(fileSystem);
    document.load();
    document.change(TakeBottle);
    ASSERT_TRUE(fileSystem.replaced());
    EXPECT_FALSE(document.hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({14, 20}));
    EXPECT_TRUE(fileSystem.openDescriptors().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplacedOnAnotherMachine, testing::ValuesIn(replacedCases),
                         RowName());

// Records what happens to the descriptor that holds the write lock, up to its close, which
// releases the lock.
class LockedFileSteps final : public SteppedFileSystem {
  public:
    int fcntlLock(int fd, int command, struct flock* range) override {
        const int result = SteppedFileSystem::fcntlLock(fd, command, range);
        if (result == 0 && command == F_OFD_SETLK && range->l_type == F_WRLCK) {
            m_lockedFd = fd;
            m_steps.clear();
        }
        return result;
    }
    ssize_t write(int fd, const void* buffer, size_t size) override {
        note(fd, 'w');
        return SteppedFileSystem::write(fd, buffer, size);
    }
    int ftruncate(int fd, off_t length) override {
        note(fd, 't');
        return SteppedFileSystem::ftruncate(fd, length);
    }
    int fsync(int fd) override {
        note(fd, 's');
        return SteppedFileSystem::fsync(fd);
    }
    int close(int fd) override {
        if (fd == m_lockedFd) {
            note(fd, 'c');
            m_lockedFd = -1;
        }
        return SteppedFileSystem::close(fd);
    }

    // 'w' write, 't' truncation, 's' flush, 'c' close.
    const std::string& steps() const { return m_steps; }

  private:
    void note(int fd, char step) {
        if (fd == m_lockedFd)
            m_steps += step;
    }

    int m_lockedFd = -1;
    std::string m_steps;
};

// Another machine may read the file as soon as the lock is released: everything written in place
// is flushed to the server before the close that releases it.
TEST_F(SharedStock, AnInPlaceSaveIsFlushedBeforeTheLockIsReleased) {
    writeStockRecords(stockFileName, {20, 20});
    fs::create_hard_link(stockFileName, "other.dat");
    LockedFileSteps fileSystem;
    StockDocument document(fileSystem);
    document.load();
    document.change(TakeBottle);
    const std::string& steps = fileSystem.steps();
    ASSERT_NE(steps.find('w'), std::string::npos) << steps;
    ASSERT_EQ(steps.back(), 'c') << steps;
    const std::size_t lastChange = steps.find_last_of("wt");
    EXPECT_NE(steps.find('s', lastChange), std::string::npos) << steps;
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({19, 20}));
}

// Processes making changes through their documents on one file, all at once.
struct Place {
    const char* name;
    const char* mountCommand; // run in a private mount namespace, in the test directory; null: none
};

void PrintTo(const Place& row, std::ostream* out) {
    *out << row.name;
}

const Place places[] = {
    {"TestDirectory", nullptr},
    {"Tmpfs", "mount -t tmpfs tmpfs shared"},
    {"Ext4Image", "truncate -s 64M ext4.img && mkfs.ext4 -q -F ext4.img && "
                  "mount -o loop ext4.img shared"},
};

constexpr int processes = 4;
constexpr int changesEach = 500;
constexpr int placeUnavailable = 77;

// Half crates, half bottles, alternating: each process adds 19 bottles a pair.
int makeChanges() {
    StockDocument document;
    try {
        document.load();
    } catch (const StockIoError&) {
        return 2;
    }
    for (int change = 0; change < changesEach; ++change)
        document.change(change % 2 == 0 ? BuyCrate : TakeBottle);
    return document.hasUnsavedChanges() ? 3 : 0;
}

// Runs in a child of its own, so that the mount stays in its private namespace.
int countTogether(const Place& place) {
    if (place.mountCommand) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return placeUnavailable;
        const std::string command =
            std::string("mkdir -p shared && { ") + place.mountCommand + "; } >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return placeUnavailable;
    } else {
        fs::create_directory("shared");
    }
    fs::current_path("shared");
    fs::create_directory("stock");
    fs::current_path("stock");

    std::vector<pid_t> children;
    for (int process = 0; process < processes; ++process) {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(makeChanges());
        children.push_back(child);
    }
    int failures = 0;
    for (const pid_t child : children) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failures;
    }
    StockState stored;
    LoadStock(stored);
    const double expected = processes * (changesEach / 2) * (BottlesPerCrate - 1);
    const bool exact = failures == 0 && stored.BottleCount == expected;
    const bool tidy = namesIn(".") == std::vector<std::string>{stockFileName};
    if (!exact)
        std::fprintf(stderr, "%d processes failed; stored %g, expected %g\n", failures,
                     stored.BottleCount, expected);
    if (!tidy)
        std::fprintf(stderr, "files left beside the stock file\n");
    return exact && tidy ? 0 : 1;
}

class ManyProcesses : public InTemporaryDirectory, public testing::WithParamInterface<Place> {};

TEST_P(ManyProcesses, CountEveryChange) {
    const int status = runInChild([] { return countTogether(GetParam()); }, false);
    if (status == placeUnavailable)
        GTEST_SKIP() << "cannot mount " << GetParam().name
                     << " in a private mount namespace here (needs root and, for the image, a "
                        "loop device): the count on that file system is not checked";
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ManyProcesses, testing::ValuesIn(places), RowName());

} // namespace
