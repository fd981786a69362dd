#include "ProgramStart.h"

#include "DesktopIdentity.h"
#include "QtTranslations.h"
#include "SessionEndSaver.h"
#include "StartObserver.h"
#include "Unit1.h"

#include <QApplication>

int runFlaschomat(int& argc, char** argv, StartObserver* observer) {
    QApplication Application(argc, argv);
    prepareApplication();
    loadQtGermanTranslations();
    if (observer)
        observer->applicationReady();

    TForm1 Form1;
    const SessionEndSaver saveWhenTheSessionEnds(Form1);
    if (observer)
        observer->windowCreated(Form1);
    Form1.show();
    return QApplication::exec();
}
