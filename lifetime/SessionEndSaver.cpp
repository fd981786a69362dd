#include "lifetime/SessionEndSaver.h"

#include "stock/StockDocument.h"
#include "StopSignalNotifier.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <exception>
#include <stdexcept>

namespace {

class QtLogoutControl : public LogoutControl {
  public:
    explicit QtLogoutControl(QSessionManager& manager) : m_manager(manager) {}
    bool allowsInteraction() override { return m_manager.allowsInteraction(); }
    // Qt tells the session manager that a cancelled save failed (SaveYourselfDone without
    // success). An interaction is left open on purpose: ending it here would let the logout go
    // on.
    void cancel() override { m_manager.cancel(); }

  private:
    QSessionManager& m_manager;
};

bool aWindowIsOpen() {
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWindow* window) { return window->isVisible(); });
}

} // namespace

void saveAtLogout(StockDocument& document, LogoutControl& logout, const SaveErrorReport& report) {
    try {
        document.saveChanges();
    } catch (const std::exception& error) {
        if (logout.allowsInteraction())
            report.showBox(QString::fromUtf8(error.what()));
        else
            report.printLine(QString::fromUtf8(error.what()));
        // With the user's attention this stops the logout, so that no counts are lost; without
        // it, the session manager at least hears that the save failed.
        logout.cancel();
    }
}

SessionEndSaver::SessionEndSaver(StockDocument& document, SaveErrorReport report,
                                 ExitFunction exitProgram, ExitFunction endAfterDisplayLoss)
    : m_document(document), m_report(std::move(report)), m_exitProgram(std::move(exitProgram)),
      m_endAfterDisplayLoss(std::move(endAfterDisplayLoss)), m_displayLoss([this] {
          savePrintingError();
          m_endAfterDisplayLoss(1);
      }) {
    // Without the pipe the program still runs and saves at close, logout and quit; only the stop
    // signals keep their default action, and the user is told so.
    try {
        auto* stopSignals = new StopSignalNotifier(this);
        connect(stopSignals, &StopSignalNotifier::stopRequested, this,
                &SessionEndSaver::onStopSignal);
    } catch (const std::runtime_error& error) {
        m_report.printLine(
            QStringLiteral("Stop signals cannot be caught (%1): SIGTERM, SIGHUP and SIGINT "
                           "end the program without saving")
                .arg(QString::fromLocal8Bit(error.what())));
    }
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SessionEndSaver::onAboutToQuit);
    qApp->installEventFilter(this);
    connect(
        qGuiApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) {
            QtLogoutControl logout(manager);
            saveAtLogout(m_document, logout, m_report);
        },
        Qt::DirectConnection);
}

SessionEndSaver::~SessionEndSaver() = default;

void SessionEndSaver::endProcessNow(int exitStatus) {
    std::fflush(nullptr);
    std::_Exit(exitStatus);
}

// For the ways out where nobody can be asked.
bool SessionEndSaver::savePrintingError() {
    try {
        m_document.saveChanges();
        return true;
    } catch (const std::exception& error) {
        m_report.printLine(QString::fromUtf8(error.what()));
        return false;
    }
}

void SessionEndSaver::onStopSignal() {
    if (m_ending)
        return;
    m_ending = true;
    m_exitProgram(savePrintingError() ? 0 : 1);
}

// The session manager ends the program (Die) with a quit while the window is still open; so
// does anything else that quits the application. Nobody is there to answer the close error box:
// the stock is saved as a close would save it, and a failure is printed and ends the program
// with status 1.
bool SessionEndSaver::eventFilter(QObject* watched, QEvent* event) {
    if (watched != qApp || event->type() != QEvent::Quit || m_ending || !aWindowIsOpen())
        return false;
    m_ending = true;
    bool saved = true;
    try {
        m_document.saveForClose();
    } catch (const std::exception& error) {
        m_report.printLine(QString::fromUtf8(error.what()));
        saved = false;
    }
    m_exitProgram(saved ? 0 : 1);
    return true;
}

void SessionEndSaver::onAboutToQuit() {
    if (m_ending)
        return;
    m_ending = true;
    savePrintingError();
}
