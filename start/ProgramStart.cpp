#include "ProgramStart.h"

#include "DesktopIdentity.h"
#include "ErrorBox.h"
#include "QtTranslations.h"
#include "SessionEndSaver.h"
#include "StartObserver.h"
#include "StockDocument.h"
#include "Unit1.h"

#include <QApplication>

int runFlaschomat(int& argc, char** argv, StartObserver* observer) {
    QApplication Application(argc, argv);
    prepareApplication();
    loadQtGermanTranslations();
    if (observer)
        observer->applicationReady();

    StockDocument document;
    TForm1 Form1(document);
    const SessionEndSaver saveWhenTheSessionEnds(
        document, {[&Form1](const QString& text) { showErrorBox(&Form1, text); }, printErrorLine});
    if (observer)
        observer->windowCreated(Form1);
    Form1.show();
    return QApplication::exec();
}
