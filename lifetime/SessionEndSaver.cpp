#include "SessionEndSaver.h"

#include "ApplicationTitle.h"
#include "ErrorBox.h"
#include "StopSignalNotifier.h"
#include "Unit1.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

class QtLogoutControl : public LogoutControl {
  public:
    explicit QtLogoutControl(QSessionManager& manager) : m_manager(manager) {}
    bool allowsInteraction() override { return m_manager.allowsInteraction(); }
    // The interaction is left open on purpose: ending it here would let the logout go on.
    void cancel() override { m_manager.cancel(); }

  private:
    QSessionManager& m_manager;
};

void printLine(const QString& text) {
    const QString line = applicationTitle() + QStringLiteral(": ") + errorBoxText(text) + u'\n';
    std::fputs(line.toLocal8Bit().constData(), stderr);
}

void printError(const std::exception& error) {
    printLine(QString::fromUtf8(error.what()));
}

// For the ways out where nobody can be asked.
bool savePrintingError(TForm1& form) {
    try {
        form.saveBeforeExit();
        return true;
    } catch (const std::exception& error) {
        printError(error);
        return false;
    }
}

} // namespace

void saveAtLogout(TForm1& form, LogoutControl& logout) {
    try {
        form.saveBeforeExit();
    } catch (const std::exception& error) {
        if (logout.allowsInteraction()) {
            showErrorBox(&form, QString::fromUtf8(error.what()));
            logout.cancel();
        } else {
            printError(error);
        }
    }
}

SessionEndSaver::SessionEndSaver(TForm1& form, ExitFunction exitProgram)
    : m_form(form), m_exitProgram(std::move(exitProgram)),
      m_displayLoss([this] { savePrintingError(m_form); }) {
    // Without the pipe the program still runs and saves at close, logout and quit; only the stop
    // signals keep their default action, and the user is told so.
    try {
        auto* stopSignals = new StopSignalNotifier(this);
        connect(stopSignals, &StopSignalNotifier::stopRequested, this,
                &SessionEndSaver::onStopSignal);
    } catch (const std::runtime_error& error) {
        printLine(QStringLiteral("Stop signals cannot be caught (%1): SIGTERM, SIGHUP and SIGINT "
                                 "end the program without saving")
                      .arg(QString::fromLocal8Bit(error.what())));
    }
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SessionEndSaver::onAboutToQuit);
    connect(
        qGuiApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) {
            QtLogoutControl logout(manager);
            saveAtLogout(m_form, logout);
        },
        Qt::DirectConnection);
}

SessionEndSaver::~SessionEndSaver() = default;

void SessionEndSaver::onStopSignal() {
    if (m_ending)
        return;
    m_ending = true;
    m_exitProgram(savePrintingError(m_form) ? 0 : 1);
}

void SessionEndSaver::onAboutToQuit() {
    if (m_ending)
        return;
    m_ending = true;
    savePrintingError(m_form);
}
