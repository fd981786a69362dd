#include "stock/StockDocument.h"
#include "FileFixture.h"
#include "RowName.h"
#include "SteppedFileSystem.h"
#include "stock/Stock.h"
#include "stock/StockFile.h"
#include "stock/StockIoError.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <utility>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

struct FailedLoad {
    const char* name;
    Bytes stored;
    int injectedError; // 0: the file itself makes the load fail
};

void PrintTo(const FailedLoad& row, std::ostream* out) {
    *out << row.name;
}

const FailedLoad failedLoads[] = {
    // A cut-short (30, 40): 30 is read, the 100 % mark is not.
    {"TwelveBytes", cut(encodeRecords({30, 40}), 12), 0},
    // A file the user may not write yet.
    {"AccessDenied", encodeRecords({7, 27}), EACCES},
    {"ReadError", encodeRecords({7, 27}), EIO},
};

class AfterAFailedLoad : public InTemporaryDirectory,
                         public testing::WithParamInterface<FailedLoad> {
  protected:
    void loadFailing(StockDocument& document, SwitchedFileSystem& fileSystem) {
        writeFileBytes(stockFileName, GetParam().stored);
        if (GetParam().injectedError != 0)
            fileSystem.breakWith(GetParam().injectedError);
        EXPECT_THROW(document.load(), StockIoError);
        fileSystem.repair();
    }
};

// What was never read whole is never written back unasked: closing, ending the session or any
// other way out leaves the file exactly as it was.
TEST_P(AfterAFailedLoad, NothingIsWrittenWithoutAChange) {
    SwitchedFileSystem fileSystem;
    StockDocument document(fileSystem);
    loadFailing(document, fileSystem);

    document.saveChanges();
    document.saveForClose();
    EXPECT_FALSE(document.hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), GetParam().stored);
}

// A click after it is saved at once, with what the window now shows.
TEST_P(AfterAFailedLoad, AChangeIsSavedAsShown) {
    SwitchedFileSystem fileSystem;
    StockDocument document(fileSystem);
    loadFailing(document, fileSystem);

    document.change(BuyCrate);
    EXPECT_FALSE(document.hasUnsavedChanges());
    const StockState state = document.state();
    EXPECT_EQ(state.BottleCount, state.FullCount);
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({state.BottleCount, state.FullCount}));
}

INSTANTIATE_TEST_SUITE_P(Rows, AfterAFailedLoad, testing::ValuesIn(failedLoads), RowName());

using Document = InTemporaryDirectory;

// Temporary files a killed save left behind are tidied up by the first save of a run, and not
// again with every click: the stock may live in a large home directory.
TEST_F(Document, TidiesUpOnceARun) {
    writeStockRecords(".daten.dat.flaschomat-0123456789ab", {1, 1});
    ListingCounter fileSystem;
    StockDocument document(fileSystem);
    document.load();
    for (int click = 0; click < 3; ++click)
        document.change(BuyCrate);
    EXPECT_FALSE(document.hasUnsavedChanges());
    document.saveForClose();
    EXPECT_EQ(fileSystem.listings, 1);
    EXPECT_EQ(namesIn(m_directory), std::vector<std::string>{"daten.dat"});
}

TEST_F(Document, EveryChangeIsSavedAtOnce) {
    StockDocument document;
    document.load();
    using Operation = StockDisplay (*)(StockState&);
    for (const auto& [operation, expected] :
         {std::pair<Operation, StockState>{BuyCrate, {20, 20}},
          std::pair<Operation, StockState>{TakeBottle, {19, 20}}}) {
        document.change(operation);
        EXPECT_FALSE(document.hasUnsavedChanges());
        EXPECT_EQ(fileBytes(stockFileName),
                  encodeRecords({expected.BottleCount, expected.FullCount}));
    }
}

// A save after a click that fails stays quiet and is tried again with the next click, at the
// end of the session, and at close, which reports it.
TEST_F(Document, AFailedSaveIsTriedAgainLater) {
    SwitchedFileSystem fileSystem;
    StockDocument document(fileSystem);
    document.load();

    fileSystem.breakWith(EIO);
    document.change(BuyCrate);
    EXPECT_TRUE(document.hasUnsavedChanges());
    EXPECT_THROW(document.saveChanges(), StockIoError);
    try {
        document.saveForClose();
        FAIL() << "no error";
    } catch (const StockIoError& error) {
        EXPECT_STREQ(error.what(), "I/O error 5");
    }
    EXPECT_EQ(fileBytes(stockFileName), Bytes{});

    fileSystem.repair();
    document.change(TakeBottle);
    EXPECT_FALSE(document.hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({19, 20}));
}

TEST_F(Document, SessionEndSavesOnlyWhatIsUnsaved) {
    writeStockRecords(stockFileName, {30, 40, 99});
    StockDocument document;
    document.load();
    document.saveChanges();
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({30, 40, 99}));

    // A close after a good load saves even without a change.
    document.saveForClose();
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({30, 40}));
}

TEST_F(Document, NothingIsWrittenOnceTheChangesAreDiscarded) {
    SwitchedFileSystem fileSystem;
    StockDocument document(fileSystem);
    document.load();
    fileSystem.breakWith(ENOSPC);
    document.change(BuyCrate);
    EXPECT_TRUE(document.hasUnsavedChanges());
    fileSystem.repair();

    document.discardChanges();
    document.saveForClose();
    document.saveChanges();
    EXPECT_EQ(fileBytes(stockFileName), Bytes{});
}

// Fails the first flush of one kind once, as a disk that reports an error after the bytes were
// taken: the folder's flush after a rename, or the file's flush after a rewrite in place.
class FailingFlush final : public SteppedFileSystem {
  public:
    enum class Of { folder, file };
    explicit FailingFlush(Of what) : m_what(what) {}
    void arm() { m_armed = true; }
    bool failed() const { return m_failed; }

    int fsync(int fd) override {
        struct stat info {};
        if (m_armed && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) == (m_what == Of::folder)) {
            m_armed = false;
            m_failed = true;
            errno = EIO;
            return -1;
        }
        return SteppedFileSystem::fsync(fd);
    }

  private:
    Of m_what;
    bool m_armed = false;
    bool m_failed = false;
};

// The close's report of a save that took effect but whose flush failed.
void expectSavedButUnsure(StockDocument& document) {
    try {
        document.saveForClose();
        FAIL() << "no error";
    } catch (const StockIoError& error) {
        EXPECT_STREQ(error.what(), "Saved, but the save may not survive a power cut (I/O error 5)");
    }
}

struct FlushFault {
    const char* name;
    FailingFlush::Of what;
    bool secondName; // a hard link to the stock file: it is rewritten in place
};

void PrintTo(const FlushFault& row, std::ostream* out) {
    *out << row.name;
}

const FlushFault flushFaults[] = {
    {"FolderAfterRename", FailingFlush::Of::folder, false},
    {"FileAfterRewriteInPlace", FailingFlush::Of::file, true},
};

class FlushFails : public InTemporaryDirectory, public testing::WithParamInterface<FlushFault> {
  protected:
    void SetUp() override {
        InTemporaryDirectory::SetUp();
        writeStockRecords(stockFileName, {100, 100});
        if (GetParam().secondName)
            fs::create_hard_link(stockFileName, "other.dat");
    }
};

// The file holds the click once the rename is done or the bytes are written over the old ones;
// a flush failing after that must not keep the click to be applied again. It is not the click's
// to show, but the close reports it.
TEST_P(FlushFails, AfterTheSaveTookEffectTheClickCountsOnce) {
    FailingFlush fileSystem(GetParam().what);
    StockDocument document(fileSystem);
    document.load();
    fileSystem.arm();
    document.change(TakeBottle);
    ASSERT_TRUE(fileSystem.failed());
    EXPECT_FALSE(document.hasUnsavedChanges());
    document.change(TakeBottle);
    document.change(TakeBottle);
    // The close says, once, that the first click's save may not last, and writes nothing twice.
    expectSavedButUnsure(document);
    EXPECT_NO_THROW(document.saveForClose());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({97, 100}));
    EXPECT_EQ(document.state().BottleCount, 97);
}

// At close, the same failure is reported for what it is, and nothing stays unsaved.
TEST_P(FlushFails, AtCloseSaysTheSaveMayNotLast) {
    FailingFlush fileSystem(GetParam().what);
    StockDocument document(fileSystem);
    document.load();
    document.change(TakeBottle);
    fileSystem.arm();
    expectSavedButUnsure(document);
    EXPECT_FALSE(document.hasUnsavedChanges());
    document.change(TakeBottle);
    document.saveForClose();
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({98, 100}));
}

INSTANTIATE_TEST_SUITE_P(Rows, FlushFails, testing::ValuesIn(flushFaults), RowName());

// Fails the next read or rename once, when armed, with the given errno: a network or FUSE
// client's read, or a rename that never puts the new file in place.
class FailingOnce final : public SteppedFileSystem {
  public:
    enum class Step { read, rename };
    FailingOnce(Step step, int error) : m_step(step), m_error(error) {}
    void arm() { m_armed = true; }
    bool failed() const { return m_failed; }

    ssize_t read(int fd, void* buffer, size_t size) override {
        return failsNow(Step::read) ? -1 : SteppedFileSystem::read(fd, buffer, size);
    }
    int rename(const char* from, const char* to) override {
        return failsNow(Step::rename) ? -1 : SteppedFileSystem::rename(from, to);
    }

  private:
    bool failsNow(Step step) {
        if (!m_armed || step != m_step)
            return false;
        m_armed = false;
        m_failed = true;
        errno = m_error;
        return true;
    }

    Step m_step;
    int m_error;
    bool m_armed = false;
    bool m_failed = false;
};

struct StepFault {
    const char* name;
    FailingOnce::Step step;
    int error;
};

void PrintTo(const StepFault& row, std::ostream* out) {
    *out << row.name;
}

const StepFault readFaults[] = {{"ReadIoError", FailingOnce::Step::read, EIO},
                                {"ReadStale", FailingOnce::Step::read, ESTALE},
                                {"ReadPassingNoEntry", FailingOnce::Step::read, ENOENT}};
const StepFault renameFaults[] = {{"RenameIoError", FailingOnce::Step::rename, EIO}};

// This copy shows 100; another copy then takes 10, so the file holds 90.
class AfterAnotherCopysTakes : public InTemporaryDirectory,
                               public testing::WithParamInterface<StepFault> {
  protected:
    void SetUp() override {
        InTemporaryDirectory::SetUp();
        writeStockRecords(stockFileName, {100, 100});
        m_document.load();
        StockDocument other;
        other.load();
        for (int take = 0; take < 10; ++take)
            other.change(TakeBottle);
        ASSERT_EQ(fileBytes(stockFileName), encodeRecords({90, 100}));
    }

    FailingOnce m_fileSystem{GetParam().step, GetParam().error};
    StockDocument m_document{m_fileSystem};
};

using AStepFails = AfterAnotherCopysTakes;
using AReadFails = AfterAnotherCopysTakes;

// The window's count is never written over one it could not read, and a click counts as saved
// only once its bytes are in place: the click waits, unsaved, and its retry applies it once, to
// the other copy's count.
TEST_P(AStepFails, DuringAChangeTheClickWaitsAndKeepsTheOtherCopysCount) {
    m_fileSystem.arm();
    m_document.change(TakeBottle);
    ASSERT_TRUE(m_fileSystem.failed());
    EXPECT_TRUE(m_document.hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({90, 100}));

    EXPECT_TRUE(m_document.retrySave().saved);
    m_document.saveForClose();
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({89, 100}));
    EXPECT_EQ(m_document.state().BottleCount, 89);
}

// A close without a click writes nothing it could not read.
TEST_P(AReadFails, AtACloseWithoutAClickNothingIsWritten) {
    m_fileSystem.arm();
    m_document.saveForClose();
    ASSERT_TRUE(m_fileSystem.failed());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({90, 100}));
}

INSTANTIATE_TEST_SUITE_P(Reads, AStepFails, testing::ValuesIn(readFaults), RowName());
INSTANTIATE_TEST_SUITE_P(Renames, AStepFails, testing::ValuesIn(renameFaults), RowName());
INSTANTIATE_TEST_SUITE_P(Rows, AReadFails, testing::ValuesIn(readFaults), RowName());

// A file cut short by hand after the start (a first number, no second) is the one read that may
// take the stock shown, and only with a click to save.
class CutShortAfterTheStart : public InTemporaryDirectory {
  protected:
    void SetUp() override {
        InTemporaryDirectory::SetUp();
        writeStockRecords(stockFileName, {30, 40});
        m_document.load();
        writeFileBytes(stockFileName, m_cutShort);
    }

    const Bytes m_cutShort = cut(encodeRecords({30, 40}), 12);
    StockDocument m_document;
};

TEST_F(CutShortAfterTheStart, ACloseWithoutAClickLeavesIt) {
    m_document.saveForClose();
    EXPECT_EQ(fileBytes(stockFileName), m_cutShort);
}

// Runs another copy's click once, at one step of this copy's save of a file deleted since the
// start: before this copy makes the file anew, or after it made it and before it locks it.
class AnotherCopyMeanwhile final : public SteppedFileSystem {
  public:
    enum class Step { beforeTheCreate, beforeTheLock };
    AnotherCopyMeanwhile(Step step, std::function<void()> otherClick)
        : m_step(step), m_otherClick(std::move(otherClick)) {}
    bool ran() const { return !m_otherClick; }

    int open(const char* path, int flags, mode_t mode) override {
        atOpen(flags);
        return SteppedFileSystem::open(path, flags, mode);
    }
    int openat(int folder, const char* path, int flags, mode_t mode) override {
        atOpen(flags);
        return SteppedFileSystem::openat(folder, path, flags, mode);
    }
    int fcntlLock(int fd, int command, struct flock* range) override {
        if (m_created && m_step == Step::beforeTheLock)
            runOnce();
        return SteppedFileSystem::fcntlLock(fd, command, range);
    }

  private:
    void atOpen(int flags) {
        if ((flags & O_CREAT) == 0)
            return;
        if (m_step == Step::beforeTheCreate)
            runOnce();
        m_created = true;
    }
    void runOnce() {
        if (const std::function<void()> click = std::exchange(m_otherClick, nullptr))
            click();
    }

    Step m_step;
    std::function<void()> m_otherClick;
    bool m_created = false;
};

struct MeetingStep {
    const char* name;
    AnotherCopyMeanwhile::Step step;
};

void PrintTo(const MeetingStep& row, std::ostream* out) {
    *out << row.name;
}

const MeetingStep meetingSteps[] = {
    {"BeforeTheCreate", AnotherCopyMeanwhile::Step::beforeTheCreate},
    {"BeforeTheLock", AnotherCopyMeanwhile::Step::beforeTheLock},
};

class DeletedFileMetByTwoCopies : public InTemporaryDirectory,
                                  public testing::WithParamInterface<MeetingStep> {};

// Both copies show 30 when the file is deleted; each buys a crate, the second in the middle of the
// first one's save. Both crates count, in one file.
TEST_P(DeletedFileMetByTwoCopies, BothClicksCount) {
    writeStockRecords(stockFileName, {30, 40});
    StockDocument other;
    other.load();
    AnotherCopyMeanwhile fileSystem(GetParam().step, [&other] { other.change(BuyCrate); });
    StockDocument document(fileSystem);
    document.load();
    fs::remove(stockFileName);

    document.change(BuyCrate);
    ASSERT_TRUE(fileSystem.ran());
    EXPECT_FALSE(document.hasUnsavedChanges());
    EXPECT_FALSE(other.hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({70, 70}));
    EXPECT_EQ(namesIn("."), std::vector<std::string>{stockFileName});
}

INSTANTIATE_TEST_SUITE_P(Rows, DeletedFileMetByTwoCopies, testing::ValuesIn(meetingSteps),
                         RowName());

TEST_F(CutShortAfterTheStart, AClickIsSavedOnTheStockShown) {
    m_document.change(TakeBottle);
    EXPECT_FALSE(m_document.hasUnsavedChanges());
    EXPECT_EQ(fileBytes(stockFileName), encodeRecords({29, 40}));
}

} // namespace
