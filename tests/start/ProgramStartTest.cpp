#include "ProgramRun.h"
#include "start/StartObserver.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// An object that the application deletes as it goes, and whose deletion never ends: as Qt 6.4's
// Wayland plug-in sometimes never finishes its clean-up.
class StuckOnDeletion : public QObject {
  public:
    using QObject::QObject;
    ~StuckOnDeletion() override {
        for (;;)
            std::this_thread::sleep_for(1h);
    }
};

// Quits as soon as the window exists, leaving a clean-up behind that hangs.
class QuitWithAStuckCleanUp : public StartObserver {
  public:
    void applicationReady() override { new StuckOnDeletion(QCoreApplication::instance()); }
    void windowCreated(QWidget&) override {
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
};

// Far below the program's own limit; the end-to-end run with the stuck clean-up waits out that one.
constexpr std::chrono::milliseconds testTeardownLimit{200};

// Runs the program's start in the given working directory, on the offscreen platform.
[[noreturn]] void startWithAStuckCleanUp(const std::string& directory) {
    // Without the limit the child would hang: a signal ends it instead, which fails the test.
    ::alarm(60);
    if (::chdir(directory.c_str()) != 0)
        std::exit(10);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "flaschomat";
    char* argv[] = {name, nullptr};
    QuitWithAStuckCleanUp observer;
    std::exit(runFlaschomatWithin(argc, argv, &observer, testTeardownLimit) + 20);
}

// The program's own start gives Qt's clean-up a time limit: a clean-up that hangs after the
// window has closed still ends the program, with its exit status.
TEST(ProgramStart, AStuckCleanUpStillEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string directory = (std::filesystem::temp_directory_path() / "flaschomat-XXXXXX").string();
    ASSERT_NE(::mkdtemp(directory.data()), nullptr);
    EXPECT_EXIT(startWithAStuckCleanUp(directory), testing::ExitedWithCode(0),
                "clean-up did not end in time");
    std::filesystem::remove_all(directory);
}

} // namespace
