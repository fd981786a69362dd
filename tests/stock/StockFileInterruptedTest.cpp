#include "FileFixture.h"
#include "SteppedFileSystem.h"
#include "Stock.h"
#include "StockDocument.h"
#include "StockFile.h"
#include "TemporaryFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int maxSteps = 100;
constexpr int killed = 128 + SIGKILL;

// The process dies, as under SIGKILL or a power cut, just before call number killAt.
class DyingFileSystem final : public SteppedFileSystem {
  public:
    explicit DyingFileSystem(int killAt) : m_killAt(killAt) {}

  private:
    bool beforeStep() override {
        if (++m_calls == m_killAt)
            std::raise(SIGKILL);
        return true;
    }

    int m_killAt;
    int m_calls = 0;
};

using InterruptedSave = InTemporaryDirectory;

TEST_F(InterruptedSave, LeavesNothingThatOutlivesTheNextSave) {
    int step = 1;
    for (; step <= maxSteps; ++step) {
        SCOPED_TRACE("killed before step " + std::to_string(step));
        writeStockRecords(stockFileName, {4, 20});
        const int status = runInChild(
            [step] {
                DyingFileSystem fileSystem(step);
                SaveStock({19, 20}, fileSystem);
                return 0;
            },
            false);
        ASSERT_TRUE(status == killed || status == 0) << status;
        const auto onDisk = fileBytes(stockFileName);
        EXPECT_TRUE(onDisk == encodeRecords({4, 20}) || onDisk == encodeRecords({19, 20}));

        // The next run of the program loads what is there and saves a change.
        StockDocument document;
        document.load();
        document.change(BuyCrate);
        document.saveChanges();
        const double expected = onDisk == encodeRecords({4, 20}) ? 24 : 39;
        EXPECT_EQ(fileBytes(stockFileName), encodeRecords({expected, expected}));
        EXPECT_EQ(namesIn(m_directory), std::vector<std::string>{"daten.dat"});
        if (status == 0)
            break;
    }
    EXPECT_GT(step, 5) << "the save was never killed half-way";
    EXPECT_LE(step, maxSteps);
}

// Only what a killed save of ours left is removed: another running copy holds its temporary
// file locked while it writes, and names of other shapes are the user's, however close.
const std::vector<std::string> namesThatAreNotStale = {
    ".daten.dat.1",
    ".daten.dat.2024",
    ".daten.dat.backup",
    ".daten.dat.flaschomat-0123456789a",
    ".daten.dat.flaschomat-0123456789abc",
    ".daten.dat.flaschomat-0123456789AB",
    ".daten.dat.flaschomat-backup12345",
    ".daten.dat.flaschomat-fedcba987654", // locked: a save in another copy
    ".other.dat.flaschomat-0123456789ab",
    "daten.dat.flaschomat-0123456789ab",
};

TEST_F(InterruptedSave, TidyingUpRemovesOnlyOurStaleFiles) {
    for (const std::string& name : namesThatAreNotStale)
        writeStockRecords(name, {1, 1});
    writeStockRecords(".daten.dat.flaschomat-0123456789ab", {1, 1});
    const int inFlight = ::open(".daten.dat.flaschomat-fedcba987654", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inFlight, 0);
    ASSERT_EQ(::flock(inFlight, LOCK_EX | LOCK_NB), 0);

    StockDocument document;
    document.load();
    document.change(BuyCrate);
    document.saveChanges();
    ::close(inFlight);

    std::vector<std::string> expected = namesThatAreNotStale;
    expected.push_back("daten.dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(m_directory), expected);
}

// Tidying up is best effort: whichever of its steps fails, it throws nothing, leaves no
// descriptor open and removes nothing but the stale file.
TEST_F(InterruptedSave, TidyingUpSurvivesEveryFailedStep) {
    int step = 1;
    for (; step <= maxSteps; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step));
        writeStockRecords(stockFileName, {4, 20});
        writeStockRecords(".daten.dat.2024", {1, 1});
        writeStockRecords(".daten.dat.flaschomat-0123456789ab", {1, 1});
        FaultyFileSystem fileSystem(step, EIO);
        removeStaleTemporaryFiles(fileSystem, stockFileName);
        EXPECT_TRUE(fileSystem.openDescriptors().empty());
        const std::vector<std::string> names = namesIn(m_directory);
        EXPECT_TRUE(std::find(names.begin(), names.end(), ".daten.dat.2024") != names.end());
        EXPECT_TRUE(std::find(names.begin(), names.end(), "daten.dat") != names.end());
        if (!fileSystem.injected()) {
            EXPECT_EQ(names, (std::vector<std::string>{".daten.dat.2024", "daten.dat"}));
            break;
        }
    }
    EXPECT_GT(step, 3) << "tidying up takes more steps than that";
    EXPECT_LE(step, maxSteps);
}

} // namespace
