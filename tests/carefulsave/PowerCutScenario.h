#pragma once

#include "FileFixture.h"
#include "PowerCutFileSystem.h"

#include <filesystem>
#include <functional>
#include <sstream>

// The power fails before the first, the second, the third ... step of a save, and once more right
// after a save that reported success. What the disk kept must be the old file or the new one:
// never short, mixed or missing, and after a success always the new one. Each test names the
// save it runs; the file it saves is "daten.dat", holding (4, 20) before and (19, 20) after.
namespace powercut {

namespace fs = std::filesystem;

inline constexpr int maxSteps = 100;
inline constexpr const char* savedName = "daten.dat";
using Loss = PowerCutFileSystem::Loss;
using Bytes = std::vector<unsigned char>;

struct CrashSetup {
    const char* name;
    Bytes before; // empty with noFile
    bool noFile;
    bool secondName; // "other.dat" is a hard link to the saved file: it is rewritten in place
    Loss loss;
};

inline void PrintTo(const CrashSetup& row, std::ostream* out) {
    *out << row.name;
}

inline const Bytes after = encodeRecords({19, 20});

// clang-format off
inline const CrashSetup crashSetups[] = {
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

inline std::string describe(const Bytes& bytes) {
    std::ostringstream text;
    text << bytes.size() << " bytes:";
    for (const unsigned char byte : bytes)
        text << ' ' << std::hex << static_cast<int>(byte);
    return text.str();
}

class PowerCut : public InTemporaryDirectory, public testing::WithParamInterface<CrashSetup> {
  protected:
    void prepare() {
        for (const auto& entry : fs::directory_iterator("."))
            fs::remove_all(entry.path());
        if (GetParam().noFile)
            return;
        writeFileBytes(savedName, GetParam().before);
        if (GetParam().secondName)
            fs::create_hard_link(savedName, "other.dat");
    }

    // Every name of the saved file holds the same bytes, and no other file is left behind.
    void expectEveryNameHolds(const Bytes& bytes) {
        using Names = std::vector<std::string>;
        EXPECT_EQ(namesIn("."),
                  GetParam().secondName ? (Names{"daten.dat", "other.dat"}) : Names{"daten.dat"});
        EXPECT_EQ(fileBytes(savedName), bytes) << describe(fileBytes(savedName));
        if (GetParam().secondName) {
            EXPECT_EQ(fileBytes("other.dat"), bytes);
        }
    }

    void expectOldOrNew() {
        if (GetParam().noFile && !fs::exists(savedName)) {
            EXPECT_TRUE(namesIn(".").empty());
            return;
        }
        const Bytes onDisk = fileBytes(savedName);
        // The new bytes over the start of a longer file read as the new numbers.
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
            } catch (const std::exception& error) {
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

} // namespace powercut
