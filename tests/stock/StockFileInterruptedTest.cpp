/*
 * Kills a child process in the middle of a save, one call later on each round, and checks from the
 * parent what is on disk. A second child then loads that file, buys a crate and saves, which must
 * succeed and clear away whatever the killed save left. The rounds end once a save finishes before
 * its kill is due.
 */
#include "FileFixture.h"
#include "SteppedFileSystem.h"
#include "stock/Stock.h"
#include "stock/StockDocument.h"
#include "stock/StockFile.h"

#include <csignal>

namespace {

constexpr int maxSteps = 100;
// A child ended by a signal is reported as 128 plus its number, here 128 + 9 = 137.
constexpr int killed = 128 + SIGKILL;

// The process dies, as under SIGKILL or a power cut, just before call number killAt.
class DyingFileSystem final : public SteppedFileSystem {
  public:
    explicit DyingFileSystem(int killAt) : m_killAt(killAt) {}

  private:
    bool beforeStep() override {
        // The count is raised first, so a killAt of 1 dies before the first call. SIGKILL cannot
        // be caught, so no destructor or catch block gets to tidy up.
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

        // The next run of the program, a process of its own, loads what is there and saves a
        // change.
        EXPECT_EQ(runInChild(
                      [] {
                          try {
                              StockDocument document;
                              document.load();
                              document.change(BuyCrate);
                              document.saveChanges();
                              return 0;
                          } catch (...) {
                              return 1;
                          }
                      },
                      false),
                  0);
        // Buying a crate adds 20 to the first record and both records end at that sum: 4 + 20 = 24
        // from the old file, 19 + 20 = 39 from the new one.
        const double expected = onDisk == encodeRecords({4, 20}) ? 24 : 39;
        EXPECT_EQ(fileBytes(stockFileName), encodeRecords({expected, expected}));
        // Checked after the second save because a killed process cannot remove its own leftovers.
        EXPECT_EQ(namesIn(m_directory), std::vector<std::string>{"daten.dat"});
        if (status == 0)
            break;
    }
    EXPECT_GT(step, 5) << "the save was never killed half-way";
    EXPECT_LE(step, maxSteps);
}

} // namespace
