#include "window/HeldKeysActOnce.h"

#include "DetectableKeyRepeat.h"
#include "SinglePressFilter.h"

#include <QApplication>

void makeHeldKeysActOnce(QApplication& application) {
    askForDetectableKeyRepeat();
    application.installEventFilter(new SinglePressFilter(&application));
}
