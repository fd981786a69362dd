#include "start/ProgramStart.h"

#include "start/DesktopIdentity.h"
#include "window/ErrorBox.h"
#include "ErrorLine.h"
#include "FontConfigurationPreload.h"
#include "window/HeldKeysActOnce.h"
#include "NoDisplay.h"
#include "ProgramRun.h"
#include "QtTranslations.h"
#include "lifetime/SessionEndSaver.h"
#include "ShutdownDeadline.h"
#include "start/StartObserver.h"
#include "stock/StockDocument.h"
#include "window/Unit1.h"
#include "WaylandLibrary.h"

#include <QApplication>

#include <chrono>
#include <malloc.h>

namespace {

// Far beyond what the clean-up takes, even under the sanitizers on a busy machine.
constexpr std::chrono::seconds teardownLimit{5};
// A compositor answers within milliseconds; one that does not is not waited for much longer.
constexpr std::chrono::milliseconds compositorAnswerLimit{500};

} // namespace

int runFlaschomat(int& argc, char** argv, StartObserver* observer) {
    return runFlaschomatWithin(argc, argv, observer, teardownLimit);
}

int runFlaschomatWithin(int& argc, char** argv, StartObserver* observer,
                        std::chrono::milliseconds teardownTimeLimit) {
    if (argc > 0 && noDisplayNamed(argc, argv)) {
        printNoDisplayLine(argv[0]);
        return 1;
    }
    // The program's threads allocate little and seldom: one heap for all of them keeps its memory
    // small, where glibc would give each thread a heap of its own. Set before any thread starts.
    mallopt(M_ARENA_MAX, 1);
    // Declared first, so that it watches the destructors of everything below.
    ShutdownDeadline teardownDeadline(teardownTimeLimit);
    FontConfigurationPreload fontConfiguration;
    WaylandLibrary wayland;
    QApplication Application(argc, argv);
    wayland.loadOnWayland();
    prepareApplication();
    loadQtGermanTranslations();
    if (observer)
        observer->applicationReady();

    fontConfiguration.wait();
    makeHeldKeysActOnce(Application);
    StockDocument document;
    TForm1 Form1(document);
    const SessionEndSaver saveWhenTheSessionEnds(
        document, {[&Form1](const QString& text) { showErrorBox(&Form1, text); }, printErrorLine});
    if (observer)
        observer->windowCreated(Form1);
    Form1.show();
    const int exitStatus = QApplication::exec();
    teardownDeadline.start(exitStatus);
    wayland.finishReads(compositorAnswerLimit);
    return exitStatus;
}
