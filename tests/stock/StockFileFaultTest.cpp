/*
 * Runs SaveStock and LoadStock on a file system that fails one chosen step with EIO, moving the
 * fault one step further on each round. A round that finishes before reaching its fault ends the
 * loop, so the number of steps need not be known beforehand. The stock file is built afresh before
 * each round, because the round before may have changed it. The outcome is then judged by the
 * error thrown, the descriptors left open and the bytes on disk.
 */
#include "FileFixture.h"
#include "RowName.h"
#include "SteppedFileSystem.h"
#include "stock/StockFile.h"
#include "stock/StockIoError.h"

#include <algorithm>
#include <cerrno>

namespace fs = std::filesystem;

namespace {

// Bounds the search: if the fault is still being hit at step 100, the loops leave step at 101 and
// the closing EXPECT_LE fails.
constexpr int maxSteps = 100;

// The errno has to survive in both the code and the text: with EIO as 5, as on Linux, the text is
// "I/O error 5".
void expectInjectedError(const StockIoError& error) {
    EXPECT_EQ(error.code(), EIO);
    EXPECT_EQ(std::string(error.what()), "I/O error " + std::to_string(EIO));
}

enum class Link {
    None,
    Symbolic, // daten.dat leads to store/real.dat
    Hard,     // daten.dat and store/real.dat are one file: it is rewritten in place
};

struct Setup {
    const char* name;
    Link link;
    // Empty means that no stock file exists when the run starts.
    std::vector<unsigned char> before;
};

void PrintTo(const Setup& row, std::ostream* out) {
    *out << row.name;
}

const Setup setups[] = {
    {"NoFile", Link::None, {}},
    {"PlainFile", Link::None, encodeRecords({4, 20})},
    {"LinkedFile", Link::Symbolic, encodeRecords({4, 20})},
    {"HardLinkedFile", Link::Hard, encodeRecords({4, 20})},
};

// Makes the first, second, third ... file-system step fail in turn until a run completes without
// a fault. Each run must either succeed or report the injected error, close every descriptor,
// and leave the stock file whole: the old contents or the new ones.
class FailingStep : public InTemporaryDirectory, public testing::WithParamInterface<Setup> {
  protected:
    // Names the link's target rather than the link, so a save that put a plain file in the link's
    // place would leave the old bytes here and be noticed.
    std::string dataPath() const {
        return GetParam().link == Link::Symbolic ? "store/real.dat" : stockFileName;
    }

    // The order matters: "store" must exist before anything is put into it, and a hard link needs
    // an existing file, so it comes after the write. The symbolic link may dangle for a moment,
    // since the bytes go straight to its target.
    void prepare() {
        fs::remove_all("store");
        fs::remove(stockFileName);
        if (GetParam().link != Link::None)
            fs::create_directory("store");
        if (GetParam().link == Link::Symbolic)
            fs::create_symlink("store/real.dat", stockFileName);
        if (!GetParam().before.empty())
            writeFileBytes(dataPath(), GetParam().before);
        if (GetParam().link == Link::Hard)
            fs::create_hard_link(stockFileName, "store/real.dat");
    }

    void expectNoStrayFiles() const {
        using Names = std::vector<std::string>;
        if (GetParam().link != Link::None) {
            EXPECT_EQ(namesIn(m_directory), (Names{"daten.dat", "store"}));
            EXPECT_EQ(namesIn("store"), Names{"real.dat"});
            // Catches a save that gives one name a new file and leaves the other with the old
            // counts.
            EXPECT_EQ(fileBytes("store/real.dat"), fileBytes(stockFileName));
        } else {
            // A failed first save may leave no file at all, so an empty directory passes too.
            const bool exists = fs::exists(stockFileName);
            EXPECT_EQ(namesIn(m_directory), exists ? Names{"daten.dat"} : Names{});
        }
    }
};

TEST_P(FailingStep, SaveLeavesTheOldFileOrTheNewOne) {
    const auto after = encodeRecords({19, 20});
    int step = 1;
    for (; step <= maxSteps; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step));
        prepare();
        FaultyFileSystem fileSystem(step, EIO);
        try {
            SaveStock({19, 20}, fileSystem);
            EXPECT_FALSE(fileSystem.injected()) << "a failed step went unreported";
        } catch (const StockIoError& error) {
            EXPECT_TRUE(fileSystem.injected());
            expectInjectedError(error);
        }
        EXPECT_TRUE(fileSystem.openDescriptors().empty());
        const auto onDisk = fileBytes(dataPath());
        // A fault can strike after the new contents are in place, so a failed save may leave
        // either version.
        EXPECT_TRUE(onDisk == GetParam().before || onDisk == after);
        expectNoStrayFiles();
        if (!fileSystem.injected()) {
            EXPECT_EQ(onDisk, after);
            break;
        }
    }
    // Stopping at 6 means that steps 1 to 5 were each made to fail; a lower number suggests that
    // the save hardly used the injected file system.
    EXPECT_GT(step, 5) << "saving takes more steps than that";
    EXPECT_LE(step, maxSteps);
}

TEST_P(FailingStep, LoadReportsTheFailedStepAndKeepsWhatWasRead) {
    int step = 1;
    for (; step <= maxSteps; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step));
        prepare();
        FaultyFileSystem fileSystem(step, EIO);
        // 7 differs from the stored 4 and 20 and from the zeros of a missing file, so a field that
        // was not filled shows.
        StockState state{7, 7};
        try {
            LoadStock(state, fileSystem);
            EXPECT_FALSE(fileSystem.injected()) << "a failed step went unreported";
        } catch (const StockIoError& error) {
            EXPECT_TRUE(fileSystem.injected());
            expectInjectedError(error);
        }
        EXPECT_TRUE(fileSystem.openDescriptors().empty());
        const bool complete = !fileSystem.injected();
        // Fields are filled one after the other; a failure keeps those already filled.
        using Pairs = std::vector<std::pair<double, double>>;
        // A missing file loads as (0, 0). With (4, 20) stored, a fault leaves (7, 7) before the
        // first field, (4, 7) between the two and (4, 20) after both; (7, 20) would mean the wrong
        // order.
        const Pairs reached =
            GetParam().before.empty() ? Pairs{{7, 7}, {0, 0}} : Pairs{{7, 7}, {4, 7}, {4, 20}};
        const std::pair<double, double> loaded{state.BottleCount, state.FullCount};
        if (complete) {
            EXPECT_EQ(loaded, reached.back());
        } else {
            EXPECT_NE(std::find(reached.begin(), reached.end(), loaded), reached.end())
                << loaded.first << ", " << loaded.second;
        }
        if (!GetParam().before.empty()) {
            EXPECT_EQ(fileBytes(dataPath()), GetParam().before);
        }
        if (complete)
            break;
    }
    EXPECT_LE(step, maxSteps);
}

INSTANTIATE_TEST_SUITE_P(Rows, FailingStep, testing::ValuesIn(setups), RowName());

} // namespace
