#include "HandlerBarrier.h"

#include "ErrorBox.h"

#include <QString>

#include <exception>

namespace {

// What the box says about an error that carries no text of its own.
const QString unknownErrorText = QStringLiteral("Unknown error");

} // namespace

bool runHandler(QWidget* parent, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        showErrorBox(parent, QString::fromUtf8(error.what()));
        return false;
    } catch (...) {
        showErrorBox(parent, unknownErrorText);
        return false;
    }
}
