#pragma once

class QWidget;

// Hears when each step of the program's start has ended, so that a benchmark can time the steps
// where they happen, on the program's own start. The program itself starts without one.
class StartObserver {
  public:
    virtual ~StartObserver() = default;

    // The application exists, with the program's icon and desktop name and Qt's German texts.
    virtual void applicationReady() = 0;
    // The main window exists with its controls, picture and stock, and is about to be shown.
    virtual void windowCreated(QWidget& window) = 0;
};
