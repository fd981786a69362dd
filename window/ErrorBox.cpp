/*
 * Shows errors in modal boxes that share caption and text rule; the close variant also turns the
 * pressed button into a choice for its caller.
 */
#include "window/ErrorBox.h"

#include "window/ApplicationTitle.h"

#include <QMessageBox>
#include <QPushButton>

QString errorBoxText(const QString& errorText) {
    // The empty check guards back(). "Disk full" gains a stop; "Disk full!" does not, as "!" sorts
    // before ".".
    if (!errorText.isEmpty() && errorText.back() > u'.')
        return errorText + u'.';
    return errorText;
}

void showErrorBox(QWidget* parent, const QString& errorText) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), errorBoxText(errorText),
                    QMessageBox::Ok, parent);
    box.exec();
}

CloseErrorChoice showCloseErrorBox(QWidget* parent, const QString& errorText) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), errorBoxText(errorText),
                    QMessageBox::Ok, parent);
    QPushButton* quit = box.addButton(quitWithoutSavingText, QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Ok);
    // With two buttons, Escape needs a named one; dismissing the box thus counts as OK and yields
    // keepOpen.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == quit ? CloseErrorChoice::quitWithoutSaving
                                       : CloseErrorChoice::keepOpen;
}
