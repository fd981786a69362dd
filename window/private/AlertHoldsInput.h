#pragma once

class QEventLoop;
class QWidget;

// Holds the user's input back while the last-crate alert runs, from its tones until its warning
// has been dismissed: nothing the user or a screen reader presses may act inside the alert. The
// alert holds one for its length, and whatever input could act through asks it:
// - the window's buttons drop a press meanwhile; a screen reader's press comes by no input event
//   and would reach them at once;
// - the event loop that runs while the tones play handles everything but the user's keys and
//   clicks, which stay queued and reach the warning once it is up (it blocks the window then);
// - the alert's window refuses to close while that loop runs; once the warning is up, a close
//   meets the window as under any modal box.
// Alerts may nest: input is held until the outermost has ended.
class AlertHoldsInput {
  public:
    explicit AlertHoldsInput(const QWidget& window);
    ~AlertHoldsInput();
    AlertHoldsInput(const AlertHoldsInput&) = delete;
    AlertHoldsInput& operator=(const AlertHoldsInput&) = delete;

    // Runs the loop inside the alert, as described above; returns what the loop returns.
    int exec(QEventLoop& loop) const;

    // Whether an alert holds input now.
    static bool active();

    // Whether the window is to stay open now.
    static bool refusesClose(const QWidget& window);

  private:
    const QWidget& m_window;
};
