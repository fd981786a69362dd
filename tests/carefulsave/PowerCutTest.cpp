/*
 * Plays a careful save in each crash setup, cut at every step, and expects old or new bytes,
 * nothing between.
 */
#include "PowerCutScenario.h"
#include "RowName.h"
#include "carefulsave/SavePolicy.h"

using powercut::PowerCut;

TEST_P(PowerCut, LeavesTheOldFileOrTheNewOne) {
    cutAtEveryStep([](FileSystem& fileSystem) {
        saveCarefully(fileSystem, powercut::savedName, powercut::after);
    });
}

INSTANTIATE_TEST_SUITE_P(Rows, PowerCut, testing::ValuesIn(powercut::crashSetups), RowName());
