#include "DesktopIdentity.h"
#include "ErrorBox.h"
#include "QtTranslations.h"
#include "SessionEndSaver.h"
#include "StockDocument.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication Application(argc, argv);
    prepareApplication();
    loadQtGermanTranslations();

    StockDocument document;
    TForm1 Form1(document);
    const SessionEndSaver saveWhenTheSessionEnds(
        document, {[&Form1](const QString& text) { showErrorBox(&Form1, text); }, printErrorLine});
    Form1.show();
    return QApplication::exec();
}
