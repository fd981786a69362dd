#include "DesktopIdentity.h"
#include "QtTranslations.h"
#include "SessionEndSaver.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication Application(argc, argv);
    prepareApplication();
    loadQtGermanTranslations();

    TForm1 Form1;
    const SessionEndSaver saveWhenTheSessionEnds(Form1);
    Form1.show();
    return QApplication::exec();
}
