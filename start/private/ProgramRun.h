#pragma once

#include <chrono>

class StartObserver;

// runFlaschomat with the time limit on Qt's clean-up given, so that a test of the limit need not
// wait out the program's own.
int runFlaschomatWithin(int& argc, char** argv, StartObserver* observer,
                        std::chrono::milliseconds teardownTimeLimit);
