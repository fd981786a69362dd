/*
 * Compares the start of each Qt message with known warnings, runs the stored action on the first
 * match, and then passes the message to the handler installed before. The constructor, the
 * destructor and the handler share the file-level state under one lock.
 */
#include "lifetime/DisplayLossHook.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <mutex>
#include <stdexcept>

namespace {

// The beginnings of the warnings Qt's platform plug-ins give just before they end the program.
constexpr std::array displayLossWarnings{
    QLatin1StringView("The X11 connection broke"),
    QLatin1StringView("The Wayland connection broke"),
    QLatin1StringView("The Wayland connection experienced a fatal error"),
};

// Recursive, for a message that the action itself might give.
std::recursive_mutex hookLock;
std::function<void()> pendingAction;
bool installed = false;
QtMessageHandler previousHandler = nullptr;

bool isDisplayLoss(const QString& message) {
    for (const QLatin1StringView warning : displayLossWarnings) {
        if (message.startsWith(warning))
            return true;
    }
    return false;
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QtMessageHandler passOn = nullptr;
    {
        const std::lock_guard lock(hookLock);
        if (isDisplayLoss(message) && pendingAction) {
            // Taken out before the call, so that a matching warning from the action itself, or a
            // later one from another thread, finds nothing left to run.
            const std::function<void()> action = std::move(pendingAction);
            pendingAction = nullptr;
            action();
        }
        // Read under the lock but called after its release, so other threads' messages need not
        // wait for the earlier handler.
        passOn = previousHandler;
    }
    if (passOn != nullptr)
        passOn(type, context, message);
}

} // namespace

DisplayLossHook::DisplayLossHook(std::function<void()> action) {
    const std::lock_guard lock(hookLock);
    if (installed)
        throw std::logic_error("only one DisplayLossHook may exist at a time");
    installed = true;
    pendingAction = std::move(action);
    // Messages can reach handleMessage from here on; one from another thread waits for the lock
    // until previousHandler is set.
    previousHandler = qInstallMessageHandler(handleMessage);
}

DisplayLossHook::~DisplayLossHook() {
    const std::lock_guard lock(hookLock);
    qInstallMessageHandler(previousHandler);
    pendingAction = nullptr;
    installed = false;
}
