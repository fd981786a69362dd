#include "LastCrateAlert.h"

#include "ApplicationTitle.h"

#include <QMessageBox>
#include <QWidget>

void runLastCrateAlert(QWidget& window) {
    window.repaint();
    static constexpr auto tones = lastCrateTones();
    playTones(tones);

    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), lastCrateWarning, QMessageBox::Ok,
                    &window);
    box.exec();
}
