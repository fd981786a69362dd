#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a Qt signal on the event-loop thread. The signal handler
// only writes the signal number into a pipe; the event loop reads it from there. One instance
// at a time; it restores the previous handlers when it goes.
class StopSignalNotifier : public QObject {
    Q_OBJECT

  public:
    explicit StopSignalNotifier(QObject* parent = nullptr);
    ~StopSignalNotifier() override;

  signals:
    void stopRequested(int signalNumber);

  private:
    void readSignals();

    QSocketNotifier* notifier = nullptr;
};
