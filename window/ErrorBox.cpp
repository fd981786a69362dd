#include "ErrorBox.h"

#include "ApplicationTitle.h"

#include <QMessageBox>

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
