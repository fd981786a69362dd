#pragma once

class StartObserver;

// Runs Flaschomat: the application, the main window and the event loop, until the window closes.
// Returns the program's exit status. The observer, when given, hears when each step has ended;
// it must outlive the call.
int runFlaschomat(int& argc, char** argv, StartObserver* observer = nullptr);
