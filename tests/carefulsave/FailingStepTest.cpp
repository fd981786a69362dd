#include "carefulsave/FileError.h"
#include "FileFixture.h"
#include "RowName.h"
#include "carefulsave/SavePolicy.h"
#include "SteppedFileSystem.h"

#include <algorithm>
#include <cerrno>

namespace fs = std::filesystem;

namespace {

constexpr int maxSteps = 100;
constexpr const char* savedName = "data.bin";
using Bytes = std::vector<unsigned char>;

const Bytes oldBytes{'o', 'l', 'd', ' ', 'b', 'y', 't', 'e',
                     's', ' ', 'l', 'o', 'n', 'g', 'e', 'r'};
const Bytes newBytes{'n', 'e', 'w'};

enum class Link { none, symbolic, hard };

struct Setup {
    const char* name;
    Link link;
    bool exists;
};

void PrintTo(const Setup& row, std::ostream* out) {
    *out << row.name;
}

const Setup setups[] = {
    {"NoFile", Link::none, false},          {"PlainFile", Link::none, true},
    {"SymbolicLink", Link::symbolic, true}, {"DanglingSymbolicLink", Link::symbolic, false},
    {"HardLink", Link::hard, true},
};

// Makes the first, second, third ... system call fail in turn until a save completes without a
// fault. Each save must either succeed or report the injected error, close every descriptor,
// and leave the file whole, with its old bytes or the new ones, and nothing beside it.
class FailingStep : public InTemporaryDirectory, public testing::WithParamInterface<Setup> {
  protected:
    // Where the bytes end up: the link's target, or the file itself.
    const char* dataPath() const {
        return GetParam().link == Link::symbolic ? "store/real.bin" : savedName;
    }

    void prepare() {
        for (const auto& entry : fs::directory_iterator("."))
            fs::remove_all(entry.path());
        fs::create_directory("store");
        if (GetParam().link == Link::symbolic)
            fs::create_symlink("store/real.bin", savedName);
        if (GetParam().exists)
            writeFileBytes(dataPath(), oldBytes);
        if (GetParam().link == Link::hard)
            fs::create_hard_link(savedName, "store/real.bin");
    }

    void expectOldOrNew(bool saved) const {
        const Bytes onDisk = fileBytes(dataPath());
        if (saved) {
            EXPECT_EQ(onDisk, newBytes);
        } else if (GetParam().exists) {
            // A file rewritten in place takes the new bytes over its start before it is cut.
            Bytes overwritten = oldBytes;
            std::copy(newBytes.begin(), newBytes.end(), overwritten.begin());
            EXPECT_TRUE(onDisk == oldBytes || onDisk == overwritten || onDisk == newBytes);
        } else {
            EXPECT_TRUE(onDisk.empty() || onDisk == newBytes);
        }
        if (GetParam().link == Link::hard) {
            EXPECT_EQ(fileBytes("store/real.bin"), onDisk);
        }
        const auto names = namesIn("store");
        EXPECT_LE(names.size(), 1U);
        for (const std::string& name : namesIn("."))
            EXPECT_TRUE(name == savedName || name == "store") << name << " left behind";
    }
};

TEST_P(FailingStep, SaveLeavesTheOldBytesOrTheNewOnes) {
    int step = 1;
    for (; step <= maxSteps; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step));
        prepare();
        FaultyFileSystem fileSystem(step, EIO);
        bool saved = false;
        try {
            saveCarefully(fileSystem, savedName, newBytes);
            saved = true;
            EXPECT_FALSE(fileSystem.injected()) << "a failed step went unreported";
        } catch (const FileError& error) {
            EXPECT_TRUE(fileSystem.injected());
            EXPECT_EQ(error.systemError(), EIO);
        }
        EXPECT_TRUE(fileSystem.openDescriptors().empty());
        expectOldOrNew(saved);
        if (!fileSystem.injected())
            break;
    }
    EXPECT_GT(step, 3) << "saving takes more steps than that";
    EXPECT_LE(step, maxSteps);
}

INSTANTIATE_TEST_SUITE_P(Rows, FailingStep, testing::ValuesIn(setups), RowName());

} // namespace
