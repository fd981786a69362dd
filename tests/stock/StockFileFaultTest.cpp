#include "FileSystem.h"
#include "StockFile.h"
#include "StockFileFixture.h"
#include "StockIoError.h"

#include <algorithm>
#include <cerrno>
#include <set>

namespace fs = std::filesystem;

namespace {

// Passes every call to the system, except that call number failAt fails with EIO. It also keeps
// the descriptors it handed out, to show that none stays open.
class FaultyFileSystem final : public FileSystem {
  public:
    explicit FaultyFileSystem(int failAt) : failAt_(failAt) {}

    bool injected() const { return injected_; }
    const std::set<int>& openDescriptors() const { return open_; }

    int open(const char* path, int flags, mode_t mode) override {
        if (fail())
            return -1;
        const int fd = system_.open(path, flags, mode);
        if (fd >= 0)
            open_.insert(fd);
        return fd;
    }
    int close(int fd) override {
        // A failed close still releases the descriptor on Linux.
        open_.erase(fd);
        const int result = system_.close(fd);
        return fail() ? -1 : result;
    }
    ssize_t read(int fd, void* buffer, size_t size) override {
        return fail() ? -1 : system_.read(fd, buffer, size);
    }
    ssize_t write(int fd, const void* buffer, size_t size) override {
        return fail() ? -1 : system_.write(fd, buffer, size);
    }
    int fstat(int fd, struct stat* info) override { return fail() ? -1 : system_.fstat(fd, info); }
    int stat(const char* path, struct stat* info) override {
        return fail() ? -1 : system_.stat(path, info);
    }
    int lstat(const char* path, struct stat* info) override {
        return fail() ? -1 : system_.lstat(path, info);
    }
    ssize_t readlink(const char* path, char* buffer, size_t size) override {
        return fail() ? -1 : system_.readlink(path, buffer, size);
    }
    int fsync(int fd) override { return fail() ? -1 : system_.fsync(fd); }
    int fchmod(int fd, mode_t mode) override { return fail() ? -1 : system_.fchmod(fd, mode); }
    int rename(const char* from, const char* to) override {
        return fail() ? -1 : system_.rename(from, to);
    }
    int unlink(const char* path) override { return fail() ? -1 : system_.unlink(path); }

  private:
    bool fail() {
        if (++calls_ != failAt_)
            return false;
        injected_ = true;
        errno = EIO;
        return true;
    }

    FileSystem& system_ = SystemFileSystem();
    int failAt_;
    int calls_ = 0;
    bool injected_ = false;
    std::set<int> open_;
};

constexpr int maxSteps = 100;

void ExpectInjectedError(const StockIoError& error) {
    EXPECT_EQ(error.code(), EIO);
    EXPECT_EQ(std::string(error.what()), "I/O error " + std::to_string(EIO));
}

struct Setup {
    const char* name;
    bool linked; // daten.dat is a symbolic link to store/real.dat
    std::vector<unsigned char> before;
};

void PrintTo(const Setup& row, std::ostream* out) {
    *out << row.name;
}

const Setup setups[] = {
    {"NoFile", false, {}},
    {"PlainFile", false, Encode({4, 20})},
    {"LinkedFile", true, Encode({4, 20})},
};

// Makes the first, second, third ... file-system step fail in turn until a run completes without
// a fault. Each run must either succeed or report the injected error, close every descriptor,
// and leave the stock file whole: the old contents or the new ones.
class FailingStep : public InTemporaryDirectory, public testing::WithParamInterface<Setup> {
  protected:
    std::string dataPath() const { return GetParam().linked ? "store/real.dat" : StockFileName; }

    void prepare() {
        fs::remove_all("store");
        fs::remove(StockFileName);
        if (GetParam().linked) {
            fs::create_directory("store");
            fs::create_symlink("store/real.dat", StockFileName);
        }
        if (!GetParam().before.empty())
            WriteBytes(dataPath(), GetParam().before);
    }

    void expectNoStrayFiles() const {
        using Names = std::vector<std::string>;
        if (GetParam().linked) {
            EXPECT_EQ(Listing(directory_), (Names{"daten.dat", "store"}));
            EXPECT_EQ(Listing("store"), Names{"real.dat"});
        } else {
            const bool exists = fs::exists(StockFileName);
            EXPECT_EQ(Listing(directory_), exists ? Names{"daten.dat"} : Names{});
        }
    }
};

TEST_P(FailingStep, SaveLeavesTheOldFileOrTheNewOne) {
    const auto after = Encode({19, 20});
    int step = 1;
    for (; step <= maxSteps; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step));
        prepare();
        FaultyFileSystem fileSystem(step);
        try {
            SaveStock({19, 20}, fileSystem);
            EXPECT_FALSE(fileSystem.injected()) << "a failed step went unreported";
        } catch (const StockIoError& error) {
            EXPECT_TRUE(fileSystem.injected());
            ExpectInjectedError(error);
        }
        EXPECT_TRUE(fileSystem.openDescriptors().empty());
        const auto onDisk = Bytes(dataPath());
        EXPECT_TRUE(onDisk == GetParam().before || onDisk == after);
        expectNoStrayFiles();
        if (!fileSystem.injected()) {
            EXPECT_EQ(onDisk, after);
            break;
        }
    }
    EXPECT_GT(step, 5) << "saving takes more steps than that";
    EXPECT_LE(step, maxSteps);
}

TEST_P(FailingStep, LoadReportsTheFailedStepAndKeepsWhatWasRead) {
    int step = 1;
    for (; step <= maxSteps; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step));
        prepare();
        FaultyFileSystem fileSystem(step);
        StockState state{7, 7};
        try {
            LoadStock(state, fileSystem);
            EXPECT_FALSE(fileSystem.injected()) << "a failed step went unreported";
        } catch (const StockIoError& error) {
            EXPECT_TRUE(fileSystem.injected());
            ExpectInjectedError(error);
        }
        EXPECT_TRUE(fileSystem.openDescriptors().empty());
        const bool complete = !fileSystem.injected();
        // Fields are filled one after the other; a failure keeps those already filled.
        using Pairs = std::vector<std::pair<double, double>>;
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
            EXPECT_EQ(Bytes(dataPath()), GetParam().before);
        }
        if (complete)
            break;
    }
    EXPECT_LE(step, maxSteps);
}

INSTANTIATE_TEST_SUITE_P(Rows, FailingStep, testing::ValuesIn(setups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
