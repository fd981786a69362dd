#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a Qt signal on the event-loop thread. The signal handler
// only writes the signal number into a pipe; the event loop reads it from there. One instance
// at a time. Throws std::runtime_error when the pipe cannot be made.
//
// When it goes, the three signals are ignored from then on rather than given back to their
// default action: it goes as the program ends, when the stock has been dealt with, and a late
// signal must not turn that clean end into a killed program.
class StopSignalNotifier : public QObject {
    Q_OBJECT

  public:
    explicit StopSignalNotifier(QObject* parent = nullptr);
    ~StopSignalNotifier() override;

  signals:
    void stopRequested(int signalNumber);

  private:
    void readSignals();

    QSocketNotifier* m_notifier = nullptr;
};
