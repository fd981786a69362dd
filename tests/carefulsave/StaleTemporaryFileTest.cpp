#include "carefulsave/FileError.h"
#include "FileFixture.h"
#include "carefulsave/OpenByName.h"
#include "RowName.h"
#include "carefulsave/SavePolicy.h"
#include "SteppedFileSystem.h"
#include "TemporaryFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int maxSteps = 100;
constexpr const char* savedName = "data.bin";
// What a save of ours killed half-way leaves beside the file.
constexpr const char* stale = ".data.bin.flaschomat-0123456789ab";
using Bytes = std::vector<unsigned char>;
using Names = std::vector<std::string>;

const Bytes oldBytes{'o', 'l', 'd'};
const Bytes newBytes{'n', 'e', 'w'};

bool contains(const Names& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Only what a killed save of ours left is removed: another running copy holds its temporary
// file locked while it writes, and names of other shapes are the user's, however close.
const Names namesThatAreNotStale = {
    ".data.bin.1",
    ".data.bin.2024",
    ".data.bin.backup",
    ".data.bin.flaschomat-0123456789a",
    ".data.bin.flaschomat-0123456789abc",
    ".data.bin.flaschomat-0123456789AB",
    ".data.bin.flaschomat-backup12345",
    ".data.bin.flaschomat-fedcba987654", // locked: a save in another copy
    ".other.bin.flaschomat-0123456789ab",
    "data.bin.flaschomat-0123456789ab",
};
constexpr const char* inFlight = ".data.bin.flaschomat-fedcba987654";
// Of our names' shape, but no file of ours: the user's link and folder.
constexpr const char* linkOfOurShape = ".data.bin.flaschomat-111111111111";
constexpr const char* folderOfOurShape = ".data.bin.flaschomat-222222222222";

enum class Start { noFile, plainFile, hardLinked, openedByCaller };

struct SaveWay {
    const char* name;
    Start start;
};

void PrintTo(const SaveWay& row, std::ostream* out) {
    *out << row.name;
}

// Made anew, replaced by rename, rewritten in place, and saved through the caller's descriptor.
const SaveWay saveWays[] = {
    {"NoFile", Start::noFile},
    {"PlainFile", Start::plainFile},
    {"HardLinkedFile", Start::hardLinked},
    {"OpenedByCaller", Start::openedByCaller},
};

class TidyingUp : public InTemporaryDirectory, public testing::WithParamInterface<SaveWay> {};

TEST_P(TidyingUp, RemovesOnlyOurStaleFiles) {
    fs::create_directory("store");
    if (GetParam().start != Start::noFile)
        writeFileBytes(savedName, oldBytes);
    if (GetParam().start == Start::hardLinked)
        fs::create_hard_link(savedName, "store/other.bin");
    for (const std::string& name : namesThatAreNotStale)
        writeFileBytes(name, oldBytes);
    writeFileBytes("linked.bin", oldBytes);
    fs::create_symlink("linked.bin", linkOfOurShape);
    fs::create_directory(folderOfOurShape);
    writeFileBytes(stale, oldBytes);
    const int locked = ::open(inFlight, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    ASSERT_EQ(::flock(locked, LOCK_EX | LOCK_NB), 0);

    FileSystem& fileSystem = systemFileSystem();
    if (GetParam().start == Start::openedByCaller) {
        OpenFile file = openByName(fileSystem, savedName, O_RDWR);
        SaveProgress progress;
        EXPECT_TRUE(saveThrough(fileSystem, savedName, file, newBytes, progress));
    } else {
        saveCarefully(fileSystem, savedName, newBytes);
    }
    ::close(locked);

    EXPECT_EQ(fileBytes(savedName), newBytes);
    Names expected = namesThatAreNotStale;
    expected.insert(expected.end(),
                    {savedName, "linked.bin", "store", linkOfOurShape, folderOfOurShape});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn("."), expected);
    EXPECT_EQ(fileBytes("linked.bin"), oldBytes);
}

INSTANTIATE_TEST_SUITE_P(Rows, TidyingUp, testing::ValuesIn(saveWays), RowName());

using StaleTemporaryFiles = InTemporaryDirectory;

// Whichever step of a save fails, what a killed save left goes exactly when the save has taken
// effect, a flush failing after it included: only then has saving been shown to work there.
TEST_F(StaleTemporaryFiles, GoOnceASaveHasTakenEffect) {
    bool failedAfterTakingEffect = false;
    int step = 1;
    for (; step <= maxSteps; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step));
        // A directory of its own: each is tidied up once a run.
        const fs::path folder = m_directory / std::to_string(step);
        fs::create_directory(folder);
        fs::current_path(folder);
        writeFileBytes(savedName, oldBytes);
        writeFileBytes(stale, oldBytes);
        FaultyFileSystem fileSystem(step, EIO);
        SaveProgress progress;
        bool failed = false;
        try {
            saveCarefully(fileSystem, savedName, newBytes, progress);
        } catch (const FileError&) {
            failed = true;
        }
        EXPECT_TRUE(fileSystem.openDescriptors().empty());
        failedAfterTakingEffect = failedAfterTakingEffect || (failed && progress.written);
        // Unless the failed step was one of the tidying up itself.
        if (failed || !fileSystem.injected()) {
            EXPECT_EQ(contains(namesIn("."), stale), !progress.written);
        }
        if (!fileSystem.injected())
            break;
    }
    EXPECT_TRUE(failedAfterTakingEffect);
    EXPECT_LE(step, maxSteps);
}

// The directory may be a large home directory, and the program saves after every click: it is
// read once a run, and another directory has its own turn.
TEST_F(StaleTemporaryFiles, AreLookedForOnceADirectory) {
    writeFileBytes(stale, oldBytes);
    ListingCounter fileSystem;
    for (int save = 0; save < 3; ++save)
        saveCarefully(fileSystem, savedName, newBytes);
    EXPECT_EQ(fileSystem.listings, 1);
    EXPECT_EQ(namesIn("."), Names{savedName});

    fs::create_directory("other");
    fs::current_path("other");
    writeFileBytes(stale, oldBytes);
    saveCarefully(fileSystem, savedName, newBytes);
    EXPECT_EQ(fileSystem.listings, 2);
    EXPECT_EQ(namesIn("."), Names{savedName});
}

// Tidying up is best effort: whichever of its steps fails, it throws nothing, leaves no
// descriptor open and removes nothing but the stale file.
TEST_F(StaleTemporaryFiles, TidyingUpSurvivesEveryFailedStep) {
    int step = 1;
    for (; step <= maxSteps; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step));
        writeFileBytes(savedName, oldBytes);
        writeFileBytes(".data.bin.2024", oldBytes);
        writeFileBytes(stale, oldBytes);
        FaultyFileSystem fileSystem(step, EIO);
        removeStaleTemporaryFiles(fileSystem, savedName);
        EXPECT_TRUE(fileSystem.openDescriptors().empty());
        const Names names = namesIn(".");
        EXPECT_TRUE(contains(names, ".data.bin.2024"));
        EXPECT_TRUE(contains(names, savedName));
        if (!fileSystem.injected()) {
            EXPECT_EQ(names, (Names{".data.bin.2024", savedName}));
            break;
        }
    }
    EXPECT_GT(step, 3) << "tidying up takes more steps than that";
    EXPECT_LE(step, maxSteps);
}

} // namespace
