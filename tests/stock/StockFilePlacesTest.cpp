#include "FileFixture.h"
#include "RowName.h"
#include "SteppedFileSystem.h"
#include "stock/Stock.h"
#include "stock/StockDocument.h"
#include "stock/StockFile.h"
#include "stock/StockIoError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <linux/fs.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t root = 0;
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

const std::vector<unsigned char> before = encodeRecords({4, 20});
const std::vector<unsigned char> after = encodeRecords({19, 20});

constexpr gid_t users = 100;

struct Identity {
    uid_t owner;
    gid_t group;
    mode_t mode;
    ino_t inode;
    std::vector<std::string> attributes; // name=value
    friend bool operator==(const Identity&, const Identity&) = default;
};

std::vector<std::string> attributesOf(const char* path) {
    std::vector<char> names(4096);
    const ssize_t size = ::listxattr(path, names.data(), names.size());
    std::vector<std::string> attributes;
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
        const std::string name = &names[static_cast<std::size_t>(at)];
        std::vector<char> value(4096);
        const ssize_t length = ::getxattr(path, name.c_str(), value.data(), value.size());
        attributes.push_back(
            name + "=" +
            std::string(value.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0))));
    }
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}

Identity identityOf(const char* path) {
    struct stat info {};
    if (::stat(path, &info) != 0)
        return {};
    return {info.st_uid, info.st_gid, info.st_mode, info.st_ino, attributesOf(path)};
}

void makeOwned(const char* path, uid_t user, gid_t group, mode_t mode) {
    ASSERT_EQ(::chown(path, user, group), 0) << path;
    ASSERT_EQ(::chmod(path, mode), 0) << path;
}

// A POSIX access ACL in the kernel's form: the owner, the group and the others with the given
// mode's rights, and the user nobody with read and write.
std::vector<unsigned char> aclGrantingNobody(mode_t mode) {
    std::vector<unsigned char> acl;
    const auto put = [&acl](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    put(2, 4); // version
    const auto entry = [&put](std::uint16_t tag, std::uint16_t rights, std::uint32_t id) {
        put(tag, 2);
        put(rights, 2);
        put(id, 4);
    };
    constexpr std::uint32_t anyone = 0xffffffff;
    entry(0x01, (mode >> 6) & 7, anyone); // the owner
    entry(0x02, 6, nobody);               // user nobody
    entry(0x04, (mode >> 3) & 7, anyone); // the owning group
    entry(0x10, 6, anyone);               // the mask
    entry(0x20, mode & 7, anyone);        // others
    return acl;
}

enum class Extra { none, userAttribute, acl };

// Gives the file the extra; false where the file system keeps no such thing.
bool addExtra(const char* path, Extra extra, mode_t mode) {
    if (extra == Extra::userAttribute) {
        constexpr char comment[] = "shared stock";
        return ::setxattr(path, "user.comment", comment, sizeof comment - 1, 0) == 0;
    }
    if (extra == Extra::acl) {
        const std::vector<unsigned char> acl = aclGrantingNobody(mode);
        return ::setxattr(path, "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    }
    return true;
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

// "room" with "room/daten.dat" holding (4, 20), both handed to their owners as root, saved by
// root or by nobody.
struct Place {
    const char* name;
    uid_t saver;
    uid_t roomOwner;
    mode_t roomMode;
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
    bool secondName; // "room/other.dat" is a hard link to the file
    Extra extra;
    std::vector<std::string> namesAfter;
};

void PrintTo(const Place& row, std::ostream* out) {
    *out << row.name;
}

// clang-format off
const Place places[] = {
    // The directory is closed to the user, so no new file can be made beside the user's own.
    {"OwnFileInDirectoryClosedToTheUser", nobody, root, 0755, nobody, nogroup, 0644, false,
     Extra::none, {"daten.dat"}},
    // A shared folder: sticky and writable for all, the file another user's, writable for the
    // group. Replacing it would take it away from its owner.
    {"OthersFileInStickySharedDirectory", nobody, root, 01777, root, nogroup, 0664, false,
     Extra::none, {"daten.dat"}},
    // Write and search but no read: the rename works, the directory cannot be opened to flush.
    {"DirectoryWithoutReadRight", nobody, nobody, 0300, nobody, nogroup, 0644, false,
     Extra::none, {"daten.dat"}},
    // Two names for one file: both must show the new counts.
    {"FileWithTwoNames", nobody, nobody, 0755, nobody, nogroup, 0644, true,
     Extra::none, {"daten.dat", "other.dat"}},
    // A household shares the file through a group: root may give a new file that group, nobody,
    // not being a member, may not.
    {"OwnFileOfAnotherGroupAsRoot", root, root, 0755, root, users, 0664, false,
     Extra::none, {"daten.dat"}},
    {"OwnFileOfAnotherGroupAsNobody", nobody, nobody, 0755, nobody, users, 0664, false,
     Extra::none, {"daten.dat"}},
    // ... or through an ACL, or it carries an attribute of the user's.
    {"OwnFileWithAclAsRoot", root, root, 0755, root, root, 0640, false,
     Extra::acl, {"daten.dat"}},
    {"OwnFileWithAclAsNobody", nobody, nobody, 0755, nobody, nogroup, 0640, false,
     Extra::acl, {"daten.dat"}},
    {"OwnFileWithAttributeAsRoot", root, root, 0755, root, root, 0644, false,
     Extra::userAttribute, {"daten.dat"}},
    {"OwnFileWithAttributeAsNobody", nobody, nobody, 0755, nobody, nogroup, 0644, false,
     Extra::userAttribute, {"daten.dat"}},
};
// clang-format on

class SaveIn : public InTemporaryDirectory, public testing::WithParamInterface<Place> {};

TEST_P(SaveIn, SavesTheNewCountsAndKeepsWhatTheFileCarries) {
    if (::geteuid() != root)
        GTEST_SKIP() << "handing files to another user needs root: whether the save keeps another "
                        "user's file, a group the user is not in, an ACL and attributes, and "
                        "rewrites them in place, is not tested here";
    const Place& row = GetParam();
    fs::permissions(m_directory, fs::perms(0755));
    fs::create_directory("room");
    writeFileBytes("room/daten.dat", before);
    if (row.secondName)
        fs::create_hard_link("room/daten.dat", "room/other.dat");
    makeOwned("room/daten.dat", row.fileOwner, row.fileGroup, row.fileMode);
    if (!addExtra("room/daten.dat", row.extra, row.fileMode))
        GTEST_SKIP() << "the file system of the temporary directory keeps no "
                     << (row.extra == Extra::acl ? "ACLs" : "user attributes");
    makeOwned("room", row.roomOwner, row.roomOwner == root ? root : nogroup, row.roomMode);
    ASSERT_FALSE(HasFailure());
    const Identity identity = identityOf("room/daten.dat");

    EXPECT_EQ(runInChild(saveInRoom, row.saver == nobody), 0);
    EXPECT_EQ(fileBytes("room/daten.dat"), after);
    EXPECT_EQ(namesIn("room"), row.namesAfter);
    const Identity now = identityOf("room/daten.dat");
    EXPECT_EQ(now.owner, identity.owner);
    EXPECT_EQ(now.group, identity.group);
    EXPECT_EQ(now.mode, identity.mode);
    EXPECT_EQ(now.attributes, identity.attributes);
    for (const std::string& name : row.namesAfter)
        EXPECT_EQ(fileBytes("room/" + name), after) << name;
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveIn, testing::ValuesIn(places), RowName());

// Only a regular file is the stock. A pipe would swallow the bytes (and a pipe read-write never
// blocks the writer), a device would take them elsewhere: whatever lies under the name, or at the
// end of the user's own link, is refused at load and at save without a byte read or written, and
// without waiting for anybody.
enum class Thing { pipeWithReader, pipeWithoutReader, socket, nullDevice };

struct NotRegularCase {
    const char* name;
    Thing thing;
    bool throughLink; // otherwise right under the name
};

void PrintTo(const NotRegularCase& row, std::ostream* out) {
    *out << row.name;
}

// clang-format off
const NotRegularCase notRegularCases[] = {
    {"PipeWithReaderThroughLink",    Thing::pipeWithReader,    true},
    {"PipeWithoutReaderThroughLink", Thing::pipeWithoutReader, true},
    {"SocketThroughLink",            Thing::socket,            true},
    {"NullDeviceThroughLink",        Thing::nullDevice,        true},
    {"PipeWithReaderUnderTheName",   Thing::pipeWithReader,    false},
    {"SocketUnderTheName",           Thing::socket,            false},
};
// clang-format on

class NotRegular : public InTemporaryDirectory,
                   public testing::WithParamInterface<NotRegularCase> {};

void expectNotRegularFile(const std::function<void()>& step, const char* what) {
    try {
        step();
        ADD_FAILURE() << what << ": no error";
    } catch (const StockIoError& error) {
        EXPECT_EQ(error.code(), notRegularFileCode) << what;
        EXPECT_STREQ(error.what(), "Not a regular file") << what;
    }
}

TEST_P(NotRegular, IsRefusedAndNothingIsWritten) {
    const NotRegularCase& row = GetParam();
    fs::create_directory("store");
    std::string target = row.throughLink ? "store/thing" : stockFileName;
    int reader = -1;
    int listener = -1;
    switch (row.thing) {
    case Thing::pipeWithReader:
    case Thing::pipeWithoutReader:
        ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
        if (row.thing == Thing::pipeWithReader) {
            reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        }
        break;
    case Thing::socket: {
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ASSERT_GE(listener, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, target.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        break;
    }
    case Thing::nullDevice:
        target = "/dev/null";
        break;
    }
    if (row.throughLink)
        fs::create_symlink(row.thing == Thing::nullDevice ? target : "store/thing", stockFileName);

    expectNotRegularFile(
        [] {
            StockState state;
            LoadStock(state);
        },
        "load");
    expectNotRegularFile([] { SaveStock({19, 20}); }, "save");
    StockDocument document;
    EXPECT_THROW(document.load(), StockIoError);
    document.change(BuyCrate);
    EXPECT_TRUE(document.hasUnsavedChanges());
    expectNotRegularFile([&document] { document.saveForClose(); }, "close");

    if (reader >= 0) {
        std::array<unsigned char, 32> received{};
        // Nothing waiting (-1), or the end that the program's own open and close left (0).
        EXPECT_LE(::read(reader, received.data(), received.size()), 0) << "bytes went in";
        ::close(reader);
    }
    if (listener >= 0) {
        // Nobody knocked.
        EXPECT_EQ(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC), -1);
        ::close(listener);
    }
    if (row.throughLink) {
        EXPECT_TRUE(fs::is_symlink(stockFileName));
    }
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"daten.dat", "store"}));
    if (row.thing != Thing::nullDevice) {
        EXPECT_FALSE(fs::is_regular_file(row.throughLink ? "store/thing" : stockFileName));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, NotRegular, testing::ValuesIn(notRegularCases), RowName());

// A link named daten.dat in a folder that others can write, pointing at a file of the user's.
// Only a link that the user or the folder's owner made is followed, as the kernel's
// fs.protected_symlinks rule has it for sticky world-writable folders, but whatever that setting
// says and in every folder others can write. Anything else fails with "File access denied", and
// nothing is read or written at the link's target, whether it exists or not.
struct PlantedLinkCase {
    const char* name;
    uid_t user; // who runs the program
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
    uid_t linkOwner;
    char protectedSymlinks; // '0' or '1'
    bool targetExists;
    bool followed;
};

void PrintTo(const PlantedLinkCase& row, std::ostream* out) {
    *out << row.name;
}

constexpr uid_t daemonUser = 1;

// clang-format off
const PlantedLinkCase plantedLinks[] = {
    {"OthersInStickyFolder",              root,   root,   root,  01777, nobody,     '1', true,  false},
    {"OthersInStickyFolderTargetMissing", root,   root,   root,  01777, nobody,     '1', false, false},
    {"OthersInStickyFolderProtectionOff", root,   root,   root,  01777, nobody,     '0', true,  false},
    {"OthersInGroupFolder",               root,   root,   users, 02775, nobody,     '0', true,  false},
    {"OthersInGroupFolderTargetMissing",  root,   root,   users, 02775, nobody,     '0', false, false},
    {"OwnInGroupFolder",                  root,   root,   users, 02775, root,       '0', true,  true},
    {"FolderOwnersInGroupFolder",         root,   nobody, users, 02775, nobody,     '0', true,  true},
    {"OthersInOwnFolder",                 root,   root,   root,  0755,  nobody,     '0', true,  true},
    {"OthersInStickyFolderUnprivileged",  nobody, root,   root,  01777, daemonUser, '0', true,  false},
    {"FolderOwnersInStickyUnprivileged",  nobody, root,   root,  01777, root,       '0', true,  true},
};
// clang-format on

class PlantedLink : public InTemporaryDirectory,
                    public testing::WithParamInterface<PlantedLinkCase> {
  protected:
    void SetUp() override {
        InTemporaryDirectory::SetUp();
        if (::geteuid() != root)
            GTEST_SKIP() << "planting a link as another user needs root: that links by other "
                            "users in shared folders are refused, and the user's and the folder "
                            "owner's followed, is not tested here";
        // The setting is the whole system's: the rows run as separate processes, side by side,
        // so each holds a lock on it from setting it until it is restored.
        m_settingLock = ::open(protectedSymlinks, O_RDONLY | O_CLOEXEC);
        ASSERT_NE(m_settingLock, -1) << std::strerror(errno);
        ASSERT_EQ(::flock(m_settingLock, LOCK_EX), 0) << std::strerror(errno);
        m_savedSetting = fileBytes(protectedSymlinks);
        const std::vector<unsigned char> wanted{
            static_cast<unsigned char>(GetParam().protectedSymlinks), '\n'};
        if (m_savedSetting != wanted) {
            writeFileBytes(protectedSymlinks, wanted);
            if (fileBytes(protectedSymlinks) != wanted)
                GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
            m_restore = true;
        }
    }
    void TearDown() override {
        if (m_restore)
            writeFileBytes(protectedSymlinks, m_savedSetting);
        if (m_settingLock != -1)
            ::close(m_settingLock);
        InTemporaryDirectory::TearDown();
    }

    static constexpr const char* protectedSymlinks = "/proc/sys/fs/protected_symlinks";
    int m_settingLock = -1;
    std::vector<unsigned char> m_savedSetting;
    bool m_restore = false;
};

// The load, the save, and a save after the link was swapped in while the window was open.
TEST_P(PlantedLink, IsFollowedOnlyWhenTheUserOrTheFolderOwnerMadeIt) {
    const PlantedLinkCase& row = GetParam();
    fs::permissions(m_directory, fs::perms(0755));
    fs::create_directory("shared");
    makeOwned("shared", row.folderOwner, row.folderGroup, row.folderMode);
    if (row.targetExists) {
        writeFileBytes("private.dat", before);
        makeOwned("private.dat", row.user, nogroup, 0600);
    }
    fs::create_symlink("../private.dat", "shared/daten.dat");
    ASSERT_EQ(::lchown("shared/daten.dat", row.linkOwner, nogroup), 0);

    const bool unprivileged = row.user != root;
    const int status = runInChild(
        [&row] {
            if (::chdir("shared") != 0)
                return 10;
            for (const bool load : {true, false}) {
                try {
                    StockState state;
                    if (load)
                        LoadStock(state);
                    else
                        SaveStock({19, 20});
                    if (!row.followed)
                        return load ? 1 : 2;
                } catch (const StockIoError& error) {
                    if (row.followed || error.code() != 5 ||
                        std::string(error.what()) != "File access denied")
                        return 3;
                }
            }
            return 0;
        },
        unprivileged);
    EXPECT_EQ(status, 0) << "1: loaded, 2: saved, 3: another error or a refusal";
    if (row.followed) {
        EXPECT_EQ(fileBytes("private.dat"), after);
    } else if (row.targetExists) {
        EXPECT_EQ(fileBytes("private.dat"), before);
    }
    EXPECT_EQ(fs::exists("private.dat"), row.targetExists || row.followed);
    EXPECT_TRUE(fs::is_symlink("shared/daten.dat"));
    EXPECT_EQ(namesIn("shared"), std::vector<std::string>{"daten.dat"});
}

// The window was opened on a plain file; another user then puts a link under the name. The
// next save refuses it, and the user's file stays as it was.
TEST_P(PlantedLink, SwappedInWhileTheWindowIsOpen) {
    const PlantedLinkCase& row = GetParam();
    fs::permissions(m_directory, fs::perms(0755));
    fs::create_directory("shared");
    makeOwned("shared", row.folderOwner, row.folderGroup, row.folderMode);
    writeFileBytes("private.dat", before);
    makeOwned("private.dat", row.user, nogroup, 0600);
    writeFileBytes("shared/daten.dat", before);
    makeOwned("shared/daten.dat", row.user, nogroup, 0644);

    const int status = runInChild(
        [&row] {
            if (::chdir("shared") != 0)
                return 10;
            StockDocument document;
            try {
                document.load();
            } catch (const StockIoError&) {
                return 4;
            }
            // Put there as the link's owner would put it.
            if (::symlink("../private.dat", "planted") != 0 ||
                ::lchown("planted", row.linkOwner, nogroup) != 0 ||
                ::rename("planted", stockFileName) != 0)
                return 11;
            document.change(TakeBottle);
            return document.hasUnsavedChanges() == !row.followed ? 0 : 5;
        },
        false);
    EXPECT_EQ(status, 0) << "4: the load failed, 5: the click's save went the wrong way";
    EXPECT_EQ(fileBytes("private.dat"), row.followed ? encodeRecords({3, 20}) : before);
}

INSTANTIATE_TEST_SUITE_P(Rows, PlantedLink, testing::ValuesIn(plantedLinks), RowName());

using Links = InTemporaryDirectory;

// The kernel follows up to 40 links in a row; the save reaches the file as the load does, and
// every link stays a link.
TEST_F(Links, ChainOfFortyIsFollowedByTheKernel) {
    constexpr int chain = 40;
    writeFileBytes("real.dat", before);
    for (int i = chain - 1; i >= 1; --i)
        fs::create_symlink(i == chain - 1 ? "real.dat" : "link" + std::to_string(i + 1),
                           "link" + std::to_string(i));
    fs::create_symlink("link1", stockFileName);

    StockState loaded;
    LoadStock(loaded);
    EXPECT_EQ(loaded.BottleCount, 4);
    SaveStock({19, 20});
    EXPECT_EQ(fileBytes("real.dat"), after);
    EXPECT_TRUE(fs::is_symlink(stockFileName));
    EXPECT_EQ(namesIn(m_directory).size(), static_cast<std::size_t>(chain + 1));
}

// A file mounted onto the name, as a container volume is: it cannot be renamed over, so it is
// rewritten in place, and the file it comes from takes the new counts.
TEST_F(Links, BindMountedFileIsRewrittenInPlace) {
    constexpr int cannotMount = 77;
    const int status = runInChild(
        [] {
            writeFileBytes("elsewhere.dat", before);
            writeFileBytes(stockFileName, {});
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("elsewhere.dat", stockFileName, nullptr, MS_BIND, nullptr) != 0)
                return cannotMount;
            try {
                SaveStock({19, 20});
            } catch (const StockIoError& error) {
                std::cerr << "save failed: " << error.what() << '\n';
                return 1;
            }
            if (fileBytes(stockFileName) != after)
                return 2;
            if (namesIn(".") != std::vector<std::string>{"daten.dat", "elsewhere.dat"})
                return 3;
            return 0;
        },
        false);
    if (status == cannotMount)
        GTEST_SKIP() << "cannot bind-mount a file in a private mount namespace here (needs root)";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fileBytes("elsewhere.dat"), after);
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
    const ino_t inode = identityOf(stockFileName).inode;
    NoRoomForNewFiles fileSystem;
    SaveStock({19, 20}, fileSystem);
    EXPECT_EQ(fileBytes(stockFileName), after);
    EXPECT_EQ(identityOf(stockFileName).inode, inode);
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

namespace {

struct InodeFlagCase {
    const char* name;
    int flag;
    bool onTheOldFile; // otherwise on the new one, as a folder's +C passes on to new files
};

void PrintTo(const InodeFlagCase& row, std::ostream* out) {
    *out << row.name;
}

// clang-format off
const InodeFlagCase inodeFlagCases[] = {
    {"NoDump",                 FS_NODUMP_FL,       true},
    {"NoCopyOnWrite",          FS_NOCOW_FL,        true},
    {"NoCompression",          FS_NOCOMP_FL,       true},
    {"JournalledData",         FS_JOURNAL_DATA_FL, true},
    {"NoCopyOnWriteFromFolder", FS_NOCOW_FL,       false},
};
// clang-format on

// Reports the row's flag for the stock file as it was (or for every other file), whatever the
// file system under the test keeps.
class FlaggedFileSystem final : public SteppedFileSystem {
  public:
    FlaggedFileSystem(const InodeFlagCase& row, ino_t oldInode)
        : m_row(row), m_oldInode(oldInode) {}
    int getInodeFlags(int fd, int* flags) override {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return -1;
        *flags = (info.st_ino == m_oldInode) == m_row.onTheOldFile ? m_row.flag : 0;
        return 0;
    }

  private:
    const InodeFlagCase& m_row;
    ino_t m_oldInode;
};

class InodeFlag : public InTemporaryDirectory, public testing::WithParamInterface<InodeFlagCase> {};

// A new file that would gain or lose a flag a user can set is not renamed over the old one: the
// old file keeps its inode, and with it its flags.
TEST_P(InodeFlag, DifferingFlagsKeepTheFileInPlace) {
    writeFileBytes(stockFileName, before);
    const ino_t oldInode = identityOf(stockFileName).inode;
    FlaggedFileSystem fileSystem(GetParam(), oldInode);
    SaveStock({19, 20}, fileSystem);
    EXPECT_EQ(fileBytes(stockFileName), after);
    EXPECT_EQ(identityOf(stockFileName).inode, oldInode);
    EXPECT_EQ(namesIn("."), std::vector<std::string>{stockFileName});
}

INSTANTIATE_TEST_SUITE_P(Rows, InodeFlag, testing::ValuesIn(inodeFlagCases), RowName());

// The same on the real file system, with chattr's +d (no dump), which ext4, xfs and btrfs keep.
TEST_F(Links, RealInodeFlagIsKept) {
    writeFileBytes(stockFileName, before);
    const int fd = ::open(stockFileName, O_RDONLY | O_CLOEXEC);
    ASSERT_NE(fd, -1);
    int flags = 0;
    const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags |= FS_NODUMP_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    ::close(fd);
    if (!set)
        GTEST_SKIP() << "the test's file system keeps no inode flags (" << std::strerror(errno)
                     << "): a file's chattr flags are checked with injected flags only";
    const ino_t oldInode = identityOf(stockFileName).inode;
    SaveStock({19, 20});
    EXPECT_EQ(fileBytes(stockFileName), after);
    EXPECT_EQ(identityOf(stockFileName).inode, oldInode);
    const int reopened = ::open(stockFileName, O_RDONLY | O_CLOEXEC);
    ASSERT_NE(reopened, -1);
    int now = 0;
    EXPECT_EQ(::ioctl(reopened, FS_IOC_GETFLAGS, &now), 0);
    ::close(reopened);
    EXPECT_NE(now & FS_NODUMP_FL, 0);
}

} // namespace
