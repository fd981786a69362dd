#include "HandlerBarrier.h"

#include "ErrorBox.h"

#include <QString>

#include <exception>

namespace {

// What the box says about an error that carries no text of its own.
const QString unknownErrorText = QStringLiteral("Unknown error");

} // namespace

bool RunHandler(QWidget* parent, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        ShowErrorBox(parent, QString::fromUtf8(error.what()));
        return false;
    } catch (...) {
        ShowErrorBox(parent, unknownErrorText);
        return false;
    }
}
