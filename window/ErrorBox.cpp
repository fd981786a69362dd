#include "ErrorBox.h"

#include "ApplicationIdentity.h"

#include <QMessageBox>

#include <exception>

namespace {

// What the box says about an error that carries no text of its own.
const QString unknownErrorText = QStringLiteral("Unknown error");

} // namespace

QString ErrorBoxText(const QString& errorText) {
    if (!errorText.isEmpty() && errorText.back() > u'.')
        return errorText + u'.';
    return errorText;
}

void ShowErrorBox(QWidget* parent, const QString& errorText) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(errorText),
                    QMessageBox::Ok, parent);
    box.exec();
}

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
