#include "start/DesktopIdentity.h"
#include "FormUnderTest.h"
#include "QtTranslations.h"
#include "TemporaryWorkingDirectory.h"
#include "WaylandLibrary.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <QFile>

#include <chrono>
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
        QCOMPARE(QApplication::windowIcon().availableSizes(),
                 (QList<QSize>{{32, 32}, {48, 48}, {64, 64}, {128, 128}}));
    }

    // The program's Wayland library lies beside this test as beside the program. Off Wayland it
    // is found but not loaded, and nothing of Wayland is mapped.
    void waylandLibraryIsLeftOffWayland() {
        const char* variable = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";
        qunsetenv(variable);
        WaylandLibrary wayland;
#ifdef FLASCHOMAT_RASTER_WAYLAND
        QCOMPARE(qgetenv(variable), QByteArray("flaschomat-raster"));
#endif
        wayland.loadOnWayland();
        wayland.finishReads(std::chrono::milliseconds(100));
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("/libQt6Gui"));
        QVERIFY(!mapped.contains("/libflaschomat-wayland"));
        QVERIFY(!mapped.contains("/libwayland-client"));
        QVERIFY(!mapped.contains("/libQt6WaylandClient"));
        qunsetenv(variable);
    }

    // A choice of the user's stays.
    void usersBufferIntegrationStays() {
        const char* variable = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";
        qputenv(variable, "wayland-egl");
        const WaylandLibrary wayland;
        QCOMPARE(qgetenv(variable), QByteArray("wayland-egl"));
        qunsetenv(variable);
    }
};

QTEST_MAIN(ApplicationSetupTest)
#include "ApplicationSetupTest.moc"
