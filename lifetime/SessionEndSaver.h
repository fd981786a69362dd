#pragma once

#include "DisplayLossHook.h"

#include <QCoreApplication>
#include <QObject>

#include <functional>

class TForm1;

// What the program may do while the desktop session ends: QSessionManager, seen through the two
// calls the stock needs, so that the logout can be played through without a session manager.
class LogoutControl {
  public:
    virtual ~LogoutControl() = default;
    // Asks the session manager for the user's attention; false when nobody may be asked.
    virtual bool allowsInteraction() = 0;
    virtual void cancel() = 0;
};

// Saves the stock when the desktop session ends. When that fails and the user can be asked, the
// error is shown and the logout cancelled, so that no counts are lost; otherwise the error goes
// to the standard error output.
void saveAtLogout(TForm1& form, LogoutControl& logout);

// Saves the stock when the program ends without a close of the window: the desktop session ends,
// the application quits, SIGTERM, SIGHUP or SIGINT arrives, or the display goes away. Unlike a
// close, these save only when a click has changed the stock since it was loaded or last saved.
// After a stop signal the program ends with status 0, or with 1 when the save failed; that error,
// and one when the display went away, go to the standard error output, since nobody can be asked.
class SessionEndSaver : public QObject {
    Q_OBJECT

  public:
    using ExitFunction = std::function<void(int exitStatus)>;

    explicit SessionEndSaver(TForm1& form, ExitFunction exitProgram = &QCoreApplication::exit);
    ~SessionEndSaver() override;

  private:
    void onStopSignal();
    void onAboutToQuit();

    TForm1& m_form;
    ExitFunction m_exitProgram;
    bool m_ending = false;
    DisplayLossHook m_displayLoss;
};
