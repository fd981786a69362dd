#include "DesktopIdentity.h"
#include "FormUnderTest.h"
#include "QtTranslations.h"
#include "TemporaryWorkingDirectory.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// What the start sets up for the application before the window exists.
class ApplicationSetupTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt's own texts are German too, under an English locale as under any other.
    void memoContextMenuIsGerman() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        loadQtGermanTranslations();
        const TemporaryWorkingDirectory workingDirectory;
        FormUnderTest form;
        form.findChild<QPushButton*>("Button3")->click(); // the memo is made with the panel
        const std::unique_ptr<QMenu> menu(
            form.findChild<QPlainTextEdit*>("Memo1")->createStandardContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text().remove(u'&').section(u'\t', 0, 0);
        QCOMPARE(texts, QStringList({"Kopieren", "Alles auswählen"}));
    }

    void applicationGetsIconAndDesktopEntry() {
        prepareApplication();
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.example.Flaschomat"));
        QCOMPARE(QApplication::windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
    }
};

QTEST_MAIN(ApplicationSetupTest)
#include "ApplicationSetupTest.moc"
