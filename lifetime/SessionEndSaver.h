#pragma once

#include "lifetime/DisplayLossHook.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <functional>

class StockDocument;

// What the program may do while the desktop session ends: QSessionManager, seen through the two
// calls the stock needs, so that the logout can be played through without a session manager.
class LogoutControl {
  public:
    virtual ~LogoutControl() = default;
    // Asks the session manager for the user's attention; false when nobody may be asked.
    virtual bool allowsInteraction() = 0;
    virtual void cancel() = 0;
};

// How a failed save reaches the user: in the error box when the user can be asked, as a line on
// the standard error output when nobody can be.
struct SaveErrorReport {
    std::function<void(const QString& errorText)> showBox;
    std::function<void(const QString& errorText)> printLine;
};

// Saves the stock's changes when the desktop session ends. When that fails and the user can be
// asked, the error is shown and the logout cancelled, so that no counts are lost; otherwise the
// error is printed and the session manager told that the save failed.
void saveAtLogout(StockDocument& document, LogoutControl& logout, const SaveErrorReport& report);

// Saves the stock when the program ends without a close of the window: the desktop session ends,
// the application quits, SIGTERM, SIGHUP or SIGINT arrives, or the display goes away. Unlike a
// close, these save only changes that are not saved yet (a click whose own save failed); a quit
// while the window is open (the session manager's Die) saves as a close does, but without the
// close error box. After a stop signal or such a quit the program ends with status 0, or with 1
// when the save failed; that error, and one when the display went away, are printed, since
// nobody can be asked. After the display went away the program ends at once with status 1, as
// Qt 6.4 ends it itself; later Qt releases would end it with 255.
class SessionEndSaver : public QObject {
    Q_OBJECT

  public:
    using ExitFunction = std::function<void(int exitStatus)>;

    SessionEndSaver(StockDocument& document, SaveErrorReport report,
                    ExitFunction exitProgram = &QCoreApplication::exit,
                    ExitFunction endAfterDisplayLoss = &endProcessNow);
    ~SessionEndSaver() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Ends the process without running any more of Qt, whose connection to the display is gone.
    static void endProcessNow(int exitStatus);

    bool savePrintingError();
    void onStopSignal();
    void onAboutToQuit();

    StockDocument& m_document;
    SaveErrorReport m_report;
    ExitFunction m_exitProgram;
    ExitFunction m_endAfterDisplayLoss;
    bool m_ending = false;
    DisplayLossHook m_displayLoss;
};
