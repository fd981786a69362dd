#pragma once

class QEventLoop;
class QWidget;

// Holds the user's input back from the last-crate alert's tones until its warning is dismissed.
// The buttons drop presses meanwhile (a screen reader's press comes by no input event), the
// tones' loop leaves keys and clicks queued, and the window stays open while that loop runs.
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
