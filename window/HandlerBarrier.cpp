#include "HandlerBarrier.h"

#include <QString>

#include <exception>
#include <optional>

namespace {

// What the box says about an error that carries no text of its own.
const QString unknownErrorText = QStringLiteral("Unknown error");

// Runs the handler; the text of the error that escaped it, if one did.
std::optional<QString> failureOf(const std::function<void()>& handler) {
    try {
        handler();
        return std::nullopt;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return unknownErrorText;
    }
}

} // namespace

bool runHandler(QWidget* parent, const std::function<void()>& handler) {
    const std::optional<QString> failure = failureOf(handler);
    if (failure)
        showErrorBox(parent, *failure);
    return !failure;
}

CloseOutcome runCloseHandler(QWidget* parent, const std::function<void()>& handler) {
    const std::optional<QString> failure = failureOf(handler);
    if (!failure)
        return CloseOutcome::closed;
    return showCloseErrorBox(parent, *failure) == CloseErrorChoice::quitWithoutSaving
               ? CloseOutcome::quitWithoutSaving
               : CloseOutcome::keepOpen;
}
