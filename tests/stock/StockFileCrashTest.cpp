#include "PowerCutScenario.h"
#include "RowName.h"
#include "stock/StockDocument.h"

using powercut::PowerCut;

// A click reads the stock as stored under the file's lock before it saves. A click whose save
// failed stays unsaved; the close then reports the failure.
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

INSTANTIATE_TEST_SUITE_P(Rows, PowerCut, testing::ValuesIn(powercut::crashSetups), RowName());
