#include "ErrorBox.h"

#include "ApplicationTitle.h"

#include <QMessageBox>

QString errorBoxText(const QString& errorText) {
    if (!errorText.isEmpty() && errorText.back() > u'.')
        return errorText + u'.';
    return errorText;
}

void showErrorBox(QWidget* parent, const QString& errorText) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), errorBoxText(errorText),
                    QMessageBox::Ok, parent);
    box.exec();
}
