/*
 * Connects the X server's record of presses to the filter that drops repeats.
 */
#include "window/HeldKeysActOnce.h"

#include "DetectableKeyRepeat.h"
#include "SinglePressFilter.h"

#include <QApplication>
#include <QKeyEvent>

void makeHeldKeysActOnce(QApplication& application) {
    askForDetectableKeyRepeat();
    application.installEventFilter(new SinglePressFilter(
        [](const QKeyEvent& press) {
            // An empty answer leaves the filter to its own rules.
            return serverSentFreshPress(press.nativeScanCode(), press.timestamp());
        },
        &application));
}
