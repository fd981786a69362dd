#include "SteppedFileSystem.h"
#include "StockFile.h"
#include "StockFileFixture.h"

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
        writeFileBytes(stockFileName, encodeRecords({4, 20}));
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

        SaveStock({5, 6});
        EXPECT_EQ(fileBytes(stockFileName), encodeRecords({5, 6}));
        EXPECT_EQ(namesIn(m_directory), std::vector<std::string>{"daten.dat"});
        if (status == 0)
            break;
    }
    EXPECT_GT(step, 5) << "the save was never killed half-way";
    EXPECT_LE(step, maxSteps);
}

// Only what a killed save of ours left is removed: another running copy holds its temporary
// file locked while it writes, and names of other shapes are not ours at all.
TEST_F(InterruptedSave, TidyingUpSparesWhatIsNotStale) {
    for (const char* name : {".daten.dat.123", ".daten.dat.456", ".daten.dat.backup", ".daten.dat.",
                             "daten.dat.789", ".other.dat.1"})
        writeFileBytes(name, encodeRecords({1, 1}));
    const int inFlight = ::open(".daten.dat.123", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inFlight, 0);
    ASSERT_EQ(::flock(inFlight, LOCK_EX | LOCK_NB), 0);

    SaveStock({19, 20});
    ::close(inFlight);

    EXPECT_EQ(namesIn(m_directory),
              (std::vector<std::string>{".daten.dat.", ".daten.dat.123", ".daten.dat.backup",
                                        ".other.dat.1", "daten.dat", "daten.dat.789"}));
}

} // namespace
