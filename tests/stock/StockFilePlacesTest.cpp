#include "RowName.h"
#include "SteppedFileSystem.h"
#include "StockFile.h"
#include "StockFileFixture.h"
#include "StockIoError.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t root = 0;
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

const std::vector<unsigned char> before = encodeRecords({4, 20});
const std::vector<unsigned char> after = encodeRecords({19, 20});

uid_t ownerOf(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

ino_t inodeOf(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 ? info.st_ino : 0;
}

void makeOwned(const char* path, uid_t user, gid_t group, mode_t mode) {
    ASSERT_EQ(::chown(path, user, group), 0) << path;
    ASSERT_EQ(::chmod(path, mode), 0) << path;
}

// Saves (19, 20) from inside "room"; a child's exit status of 0 means that it succeeded.
int saveInRoom() {
    if (::chdir("room") != 0)
        return 10;
    try {
        SaveStock({19, 20});
        return 0;
    } catch (const StockIoError& error) {
        std::cerr << "save failed: " << error.what() << '\n';
        return 1;
    }
}

// "room" with "room/daten.dat" holding (4, 20), both handed to their owners as root.
struct Place {
    const char* name;
    uid_t roomOwner;
    mode_t roomMode;
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
    bool secondName; // "room/other.dat" is a hard link to the file
    std::vector<std::string> namesAfter;
    uid_t ownerAfter;
};

void PrintTo(const Place& row, std::ostream* out) {
    *out << row.name;
}

// clang-format off
const Place places[] = {
    // The directory is closed to the user, so no new file can be made beside the user's own.
    {"OwnFileInDirectoryClosedToTheUser", root, 0755, nobody, nogroup, 0644, false,
     {"daten.dat"}, nobody},
    // A shared folder: sticky and writable for all, the file another user's, writable for the
    // group. Replacing it would take it away from its owner.
    {"OthersFileInStickySharedDirectory", root, 01777, root, nogroup, 0664, false,
     {"daten.dat"}, root},
    // Write and search but no read: the rename works, the directory cannot be opened to flush.
    {"DirectoryWithoutReadRight", nobody, 0300, nobody, nogroup, 0644, false,
     {"daten.dat"}, nobody},
    // Two names for one file: both must show the new counts.
    {"FileWithTwoNames", nobody, 0755, nobody, nogroup, 0644, true,
     {"daten.dat", "other.dat"}, nobody},
};
// clang-format on

class SaveIn : public InTemporaryDirectory, public testing::WithParamInterface<Place> {};

TEST_P(SaveIn, SavesTheNewCountsAndKeepsTheFileItsOwner) {
    if (::geteuid() != root)
        GTEST_SKIP() << "handing files to another user needs root";
    const Place& row = GetParam();
    fs::permissions(m_directory, fs::perms(0755));
    fs::create_directory("room");
    writeFileBytes("room/daten.dat", before);
    if (row.secondName)
        fs::create_hard_link("room/daten.dat", "room/other.dat");
    makeOwned("room/daten.dat", row.fileOwner, row.fileGroup, row.fileMode);
    makeOwned("room", row.roomOwner, row.roomOwner == root ? root : nogroup, row.roomMode);
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(runInChild(saveInRoom, true), 0);
    EXPECT_EQ(fileBytes("room/daten.dat"), after);
    EXPECT_EQ(namesIn("room"), row.namesAfter);
    EXPECT_EQ(ownerOf("room/daten.dat"), row.ownerAfter);
    for (const std::string& name : row.namesAfter)
        EXPECT_EQ(fileBytes("room/" + name), after) << name;
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveIn, testing::ValuesIn(places), RowName());

using Pipe = InTemporaryDirectory;

// A pipe behind the link stays a pipe: the bytes go into it, as the plain program would write
// them, and with nobody reading the save fails at once instead of hanging.
TEST_F(Pipe, LinkedPipeTakesTheBytesOrFailsAtOnce) {
    fs::create_directory("store");
    ASSERT_EQ(::mkfifo("store/pipe", 0600), 0);
    fs::create_symlink("store/pipe", stockFileName);

    try {
        SaveStock({19, 20});
        ADD_FAILURE() << "no error without a reader";
    } catch (const StockIoError& error) {
        EXPECT_EQ(error.code(), ENXIO);
        EXPECT_STREQ(error.what(), "I/O error 6");
    }

    const int reader = ::open("store/pipe", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    SaveStock({19, 20});
    std::vector<unsigned char> received(32);
    const ssize_t got = ::read(reader, received.data(), received.size());
    ::close(reader);
    ASSERT_EQ(got, 16);
    received.resize(16);
    EXPECT_EQ(received, after);

    EXPECT_TRUE(fs::is_fifo("store/pipe"));
    EXPECT_TRUE(fs::is_symlink(stockFileName));
    EXPECT_EQ(namesIn("store"), std::vector<std::string>{"pipe"});
}

// Files the save creates get no room: the disk holds the old file but not a second copy.
class NoRoomForNewFiles final : public SteppedFileSystem {
  public:
    int open(const char* path, int flags, mode_t mode) override {
        const int fd = SteppedFileSystem::open(path, flags, mode);
        if (fd >= 0 && (flags & O_CREAT) != 0)
            m_created.insert(fd);
        return fd;
    }
    ssize_t write(int fd, const void* buffer, size_t size) override {
        if (m_created.contains(fd)) {
            errno = ENOSPC;
            return -1;
        }
        return SteppedFileSystem::write(fd, buffer, size);
    }
    int close(int fd) override {
        m_created.erase(fd);
        return SteppedFileSystem::close(fd);
    }

  private:
    std::set<int> m_created;
};

using NoRoom = InTemporaryDirectory;

TEST_F(NoRoom, ForASecondCopyRewritesTheFileInPlace) {
    writeFileBytes(stockFileName, before);
    const ino_t inode = inodeOf(stockFileName);
    NoRoomForNewFiles fileSystem;
    SaveStock({19, 20}, fileSystem);
    EXPECT_EQ(fileBytes(stockFileName), after);
    EXPECT_EQ(inodeOf(stockFileName), inode);
    EXPECT_EQ(namesIn(m_directory), std::vector<std::string>{"daten.dat"});
    EXPECT_TRUE(fileSystem.openDescriptors().empty());
}

TEST_F(NoRoom, ForAMissingFileIsDiskFull) {
    NoRoomForNewFiles fileSystem;
    try {
        SaveStock({19, 20}, fileSystem);
        FAIL() << "no error";
    } catch (const StockIoError& error) {
        EXPECT_EQ(error.code(), 101);
        EXPECT_STREQ(error.what(), "Disk full");
    }
    EXPECT_TRUE(namesIn(m_directory).empty());
}

// The same on a real file system: a tmpfs of one page, which the old file fills.
TEST_F(NoRoom, OnAFullTmpfsRewritesTheFileInPlace) {
    constexpr int cannotMount = 77;
    const int status = runInChild(
        [] {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mkdir("small", 0755) != 0 ||
                ::mount("tmpfs", "small", "tmpfs", 0, "size=4k") != 0)
                return cannotMount;
            writeFileBytes("small/daten.dat", before);
            writeFileBytes("small/second-copy", before);
            if (fs::file_size("small/second-copy") != 0)
                return 2; // the tmpfs had room after all: the test would prove nothing
            fs::remove("small/second-copy");
            if (::chdir("small") != 0)
                return 3;
            try {
                SaveStock({19, 20});
            } catch (const StockIoError& error) {
                std::cerr << "save failed: " << error.what() << '\n';
                return 4;
            }
            if (namesIn(".") != std::vector<std::string>{"daten.dat"})
                return 5;
            return fileBytes("daten.dat") == after ? 0 : 6;
        },
        false);
    if (status == cannotMount)
        GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace here (needs root)";
    EXPECT_EQ(status, 0);
}

} // namespace
