#include "PowerCutFileSystem.h"
#include "RowName.h"
#include "StockDocument.h"
#include "StockFile.h"
#include "StockFileFixture.h"
#include "StockIoError.h"

#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr int maxSteps = 100;
using Loss = PowerCutFileSystem::Loss;
using Bytes = std::vector<unsigned char>;

struct CrashSetup {
    const char* name;
    Bytes before; // empty with noFile
    bool noFile;
    bool secondName; // "other.dat" is a hard link to the stock file: it is rewritten in place
    Loss loss;
};

void PrintTo(const CrashSetup& row, std::ostream* out) {
    *out << row.name;
}

const Bytes after = encodeRecords({19, 20});

// clang-format off
const CrashSetup crashSetups[] = {
    {"NoFile",                   {},                              true,  false, Loss::everythingUnflushed},
    {"PlainFile",                encodeRecords({4, 20}),          false, false, Loss::everythingUnflushed},
    {"LongerPlainFile",          encodeRecords({4, 20, 60}),      false, false, Loss::everythingUnflushed},
    {"LongerPlainFileCutsKept",  encodeRecords({4, 20, 60}),      false, false, Loss::bytesButNotCuts},
    {"LinkedFile",               encodeRecords({4, 20}),          false, true,  Loss::everythingUnflushed},
    {"LongerLinkedFile",         encodeRecords({4, 20, 60}),      false, true,  Loss::everythingUnflushed},
    {"LongerLinkedFileCutsKept", encodeRecords({4, 20, 60}),      false, true,  Loss::bytesButNotCuts},
    {"ShortLinkedFile",          cut(encodeRecords({4, 20}), 12), false, true,  Loss::everythingUnflushed},
};
// clang-format on

std::string describe(const Bytes& bytes) {
    std::ostringstream text;
    text << bytes.size() << " bytes:";
    for (const unsigned char byte : bytes)
        text << ' ' << std::hex << static_cast<int>(byte);
    return text.str();
}

// The power fails before the first, the second, the third ... step of a save, and once more right
// after a save that reported success. What the disk kept must be the old file or the new one:
// never short, mixed or missing, and after a success always the new one.
class PowerCut : public InTemporaryDirectory, public testing::WithParamInterface<CrashSetup> {
  protected:
    void prepare() {
        for (const auto& entry : fs::directory_iterator("."))
            fs::remove_all(entry.path());
        if (GetParam().noFile)
            return;
        writeFileBytes(stockFileName, GetParam().before);
        if (GetParam().secondName)
            fs::create_hard_link(stockFileName, "other.dat");
    }

    // Every name of the stock file holds the same bytes, and no other file is left behind.
    void expectEveryNameHolds(const Bytes& bytes) {
        using Names = std::vector<std::string>;
        EXPECT_EQ(namesIn("."),
                  GetParam().secondName ? (Names{"daten.dat", "other.dat"}) : Names{"daten.dat"});
        EXPECT_EQ(fileBytes(stockFileName), bytes) << describe(fileBytes(stockFileName));
        if (GetParam().secondName) {
            EXPECT_EQ(fileBytes("other.dat"), bytes);
        }
    }

    void expectOldOrNew() {
        if (GetParam().noFile && !fs::exists(stockFileName)) {
            EXPECT_TRUE(namesIn(".").empty());
            return;
        }
        const Bytes onDisk = fileBytes(stockFileName);
        // The new numbers over the start of a longer file read as the new numbers.
        const bool isNew = onDisk.size() >= after.size() && cut(onDisk, after.size()) == after;
        if (!isNew) {
            expectEveryNameHolds(GetParam().before);
        } else if (GetParam().secondName) {
            EXPECT_EQ(fileBytes("other.dat"), onDisk);
        }
    }

    // The power fails before each step of the save in turn, until a save goes through.
    void cutAtEveryStep(const std::function<void(FileSystem&)>& save) {
        int step = 1;
        for (; step <= maxSteps; ++step) {
            SCOPED_TRACE("power cut before step " + std::to_string(step));
            prepare();
            PowerCutFileSystem fileSystem(step, GetParam().loss);
            bool saved = false;
            try {
                save(fileSystem);
                saved = true;
            } catch (const StockIoError& error) {
                EXPECT_TRUE(fileSystem.cut()) << error.what();
            }
            if (!fileSystem.cut()) {
                ASSERT_TRUE(saved);
                fileSystem.cutNow();
                expectEveryNameHolds(after);
                break;
            }
            expectOldOrNew();
        }
        EXPECT_GT(step, 3) << "saving takes more steps than that";
        EXPECT_LE(step, maxSteps);
    }
};

TEST_P(PowerCut, LeavesTheOldFileOrTheNewOne) {
    cutAtEveryStep([](FileSystem& fileSystem) { SaveStock({19, 20}, fileSystem); });
}

// The same for a click, which reads the stock as stored under the file's lock before it saves.
// A click whose save failed stays unsaved; the close then reports the failure.
TEST_P(PowerCut, LeavesTheOldFileOrTheNewOneAfterAClick) {
    cutAtEveryStep([](FileSystem& fileSystem) {
        StockDocument document(fileSystem);
        document.change([](StockState& state) {
            state = {19, 20};
            return StockDisplay{};
        });
        if (document.hasUnsavedChanges())
            document.saveChanges();
    });
}

INSTANTIATE_TEST_SUITE_P(Rows, PowerCut, testing::ValuesIn(crashSetups), RowName());

} // namespace
