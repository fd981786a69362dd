#include "FileFixture.h"
#include "RowName.h"
#include "SteppedFileSystem.h"
#include "stock/Stock.h"
#include "stock/StockDocument.h"
#include "stock/StockFile.h"
#include "stock/StockIoError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t root = 0;
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;
constexpr int maxSteps = 200;

const std::vector<unsigned char> stock = encodeRecords({4, 20});
const std::vector<unsigned char> privateBytes = encodeRecords({50, 60});

// Another user, at one chosen call of a change or a close, deletes what is under the name in the
// shared folder and puts a link of their own there, to a private file of the user's. As ext4 and
// tmpfs do, the new link gets the number of the entry it replaced: every status the program asks
// for shows the old number for it.
class SwappingFileSystem final : public SteppedFileSystem {
  public:
    // By the other user for real, in a child that has dropped to that user, or by root in their
    // name, with the reused inode number simulated.
    SwappingFileSystem(int swapAt, bool realOtherUser)
        : m_swapAt(swapAt), m_realOtherUser(realOtherUser) {}
    // Counts calls from now on.
    void arm() { m_armed = true; }
    bool swapped() const { return m_swapped; }

    int fstat(int fd, struct stat* info) override {
        return reuse(SteppedFileSystem::fstat(fd, info), info);
    }
    int stat(const char* path, struct stat* info) override {
        return reuse(SteppedFileSystem::stat(path, info), info);
    }
    int lstat(const char* path, struct stat* info) override {
        return reuse(SteppedFileSystem::lstat(path, info), info);
    }
    int fstatat(int folder, const char* path, struct stat* info, int flags) override {
        return reuse(SteppedFileSystem::fstatat(folder, path, info, flags), info);
    }

  private:
    bool beforeStep() override {
        if (m_armed && ++m_calls == m_swapAt)
            swap();
        return true;
    }

    void swap() {
        m_swapped = true;
        if (m_realOtherUser) {
            ASSERT_EQ(runInChild(
                          [] {
                              return ::symlink("../private.dat", "planted") == 0 &&
                                             ::rename("planted", stockFileName) == 0
                                         ? 0
                                         : 1;
                          },
                          true),
                      0);
            struct stat planted {};
            ASSERT_EQ(::lstat(stockFileName, &planted), 0);
            ASSERT_EQ(planted.st_uid, nobody);
            return;
        }
        struct stat old {};
        ASSERT_EQ(::lstat(stockFileName, &old), 0);
        ASSERT_EQ(::symlink("../private.dat", "planted"), 0);
        ASSERT_EQ(::lchown("planted", nobody, nogroup), 0);
        ASSERT_EQ(::rename("planted", stockFileName), 0);
        struct stat planted {};
        ASSERT_EQ(::lstat(stockFileName, &planted), 0);
        m_oldInode = old.st_ino;
        m_plantedInode = planted.st_ino;
    }

    int reuse(int result, struct stat* info) const {
        if (result == 0 && m_swapped && m_plantedInode != 0 && info->st_ino == m_plantedInode)
            info->st_ino = m_oldInode;
        return result;
    }

    int m_swapAt;
    bool m_realOtherUser;
    bool m_armed = false;
    int m_calls = 0;
    bool m_swapped = false;
    ino_t m_oldInode = 0;
    ino_t m_plantedInode = 0;
};

enum class Start { ownLink, plainFile };
enum class Operation { change, close };

struct SwapCase {
    const char* name;
    Start start;
    Operation operation;
    bool realOtherUser; // in a folder all may write and that is not sticky, so that they can
};

void PrintTo(const SwapCase& row, std::ostream* out) {
    *out << row.name;
}

// clang-format off
const SwapCase swapCases[] = {
    {"OwnLinkChange",              Start::ownLink,   Operation::change, false},
    {"OwnLinkClose",               Start::ownLink,   Operation::close,  false},
    {"PlainFileChange",            Start::plainFile, Operation::change, false},
    {"PlainFileClose",             Start::plainFile, Operation::close,  false},
    {"OwnLinkChangeByNobody",      Start::ownLink,   Operation::change, true},
    {"PlainFileCloseByNobody",     Start::plainFile, Operation::close,  true},
};
// clang-format on

class LinkSwap : public InTemporaryDirectory, public testing::WithParamInterface<SwapCase> {
  protected:
    void SetUp() override {
        InTemporaryDirectory::SetUp();
        if (::geteuid() != root)
            GTEST_SKIP() << "planting a link as another user needs root: that a link swapped in "
                            "at any step of a change or a close is never written through is not "
                            "tested here";
    }

    // A folder all may write, as a household folder on a NAS is, owned by the user.
    void prepare() {
        ASSERT_EQ(::chdir(m_directory.c_str()), 0);
        fs::permissions(m_directory, fs::perms(0755));
        for (const auto& entry : fs::directory_iterator("."))
            fs::remove_all(entry.path());
        writeFileBytes("private.dat", privateBytes);
        ASSERT_EQ(::chmod("private.dat", 0600), 0);
        fs::create_directory("shared");
        ASSERT_EQ(::chmod("shared", GetParam().realOtherUser ? 0777 : 01777), 0);
        if (GetParam().start == Start::ownLink) {
            writeFileBytes("mine.dat", stock);
            fs::create_symlink("../mine.dat", "shared/daten.dat");
        } else {
            writeFileBytes("shared/daten.dat", stock);
        }
        ASSERT_EQ(::chdir("shared"), 0);
    }
};

TEST_P(LinkSwap, NeverWritesThroughAnotherUsersLink) {
    int refusals = 0;
    int step = 1;
    for (; step <= maxSteps; ++step) {
        SCOPED_TRACE("link swapped in before call " + std::to_string(step));
        prepare();
        ASSERT_FALSE(HasFailure());
        SwappingFileSystem fileSystem(step, GetParam().realOtherUser);
        StockDocument document(fileSystem);
        document.load();
        fileSystem.arm();
        bool refused = false;
        if (GetParam().operation == Operation::change) {
            document.change(TakeBottle);
            refused = document.hasUnsavedChanges();
        } else {
            try {
                document.saveForClose();
            } catch (const StockIoError& error) {
                refused = true;
                EXPECT_EQ(error.code(), 5) << error.what();
                EXPECT_STREQ(error.what(), "File access denied");
            }
        }
        EXPECT_EQ(fileBytes("../private.dat"), privateBytes);
        if (refused) {
            ++refusals;
            EXPECT_TRUE(fileSystem.swapped());
        }
        if (!fileSystem.swapped())
            break;
    }
    EXPECT_GT(refusals, 0);
    EXPECT_GT(step, 5) << "a change takes more calls than that";
    EXPECT_LE(step, maxSteps);
}

INSTANTIATE_TEST_SUITE_P(Rows, LinkSwap, testing::ValuesIn(swapCases), RowName());

} // namespace
