#include "ShutdownDeadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace {

class ShutdownDeadlineTest : public testing::Test {
  protected:
    // The deadline runs a thread of its own; a forked child must start from a clean process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[noreturn]] void hangForever() {
    for (;;)
        std::this_thread::sleep_for(1h);
}

} // namespace

TEST_F(ShutdownDeadlineTest, AStuckTeardownEndsWithTheProgramsStatus) {
    EXPECT_EXIT(
        {
            ShutdownDeadline deadline(50ms);
            deadline.start(3);
            hangForever();
        },
        testing::ExitedWithCode(3), "clean-up did not end in time");
}

// With an hour's limit, a teardown that ends must not wait for the limit: the test would time out.
TEST_F(ShutdownDeadlineTest, ATeardownThatEndsLeavesTheWayOutAlone) {
    EXPECT_EXIT(
        {
            {
                ShutdownDeadline deadline(1h);
                deadline.start(3);
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}

TEST_F(ShutdownDeadlineTest, NeverStartedNeverEndsTheProcess) {
    EXPECT_EXIT(
        {
            { ShutdownDeadline deadline(0ms); }
            std::this_thread::sleep_for(100ms);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}
