/*
 * Carries stop signals to the event loop through a pipe: the handler writes a byte, the socket
 * notifier wakes on the read end, and readSignals emits stopRequested for each byte. The
 * descriptors are file-level because a signal handler receives no object; pipeReadEnd also shows
 * whether an instance exists.
 */
#include "StopSignalNotifier.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr std::array stopSignals{SIGTERM, SIGHUP, SIGINT};

int pipeReadEnd = -1;
volatile sig_atomic_t pipeWriteEnd = -1;

extern "C" void writeSignalToPipe(int signalNumber) {
    // The write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

StopSignalNotifier::StopSignalNotifier(QObject* parent) : QObject(parent) {
    if (pipeReadEnd != -1)
        throw std::logic_error("only one StopSignalNotifier may exist at a time");
    int ends[2];
    // Non-blocking, so that the handler cannot hang on a full pipe and readSignals stops at an
    // empty one.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    pipeReadEnd = ends[0];
    pipeWriteEnd = ends[1];

    m_notifier = new QSocketNotifier(pipeReadEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignalNotifier::readSignals);

    // The handlers go in last, when the pipe is ready for their bytes.
    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : stopSignals)
        sigaction(signalNumber, &action, nullptr);
}

StopSignalNotifier::~StopSignalNotifier() {
    // Signals are ignored before the pipe closes, and the notifier goes before the descriptor it
    // watches.
    for (const int signalNumber : stopSignals)
        std::signal(signalNumber, SIG_IGN);
    delete m_notifier;
    const int writeEnd = pipeWriteEnd;
    pipeWriteEnd = -1;
    ::close(writeEnd);
    ::close(pipeReadEnd);
    pipeReadEnd = -1;
}

void StopSignalNotifier::readSignals() {
    unsigned char byte = 0;
    while (::read(pipeReadEnd, &byte, 1) == 1)
        emit stopRequested(byte);
}
