#include "LastCrateAlert.h"

#include "ApplicationTitle.h"

#include <QMessageBox>
#include <QWidget>

void RunLastCrateAlert(QWidget& window) {
    window.repaint();
    static constexpr auto tones = LastCrateTones();
    PlayTones(tones);

    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), lastCrateWarning, QMessageBox::Ok,
                    &window);
    box.exec();
}
