// What the window announces to a screen reader, recorded in the process: every accessibility event
// goes to a handler of the test's own instead of to the bus, so no screen reader is involved.
// Each announcement is a notification that appears; each must come exactly once.
#include "FormUnderTest.h"
#include "MessageBoxCatcher.h"
#include "StockFileBytes.h"
#include "TemporaryWorkingDirectory.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

namespace {

QStringList announcements;

void recordAnnouncement(QAccessibleEvent* event) {
    QAccessibleInterface* source = event->accessibleInterface();
    if (event->type() == QAccessible::ObjectShow && source &&
        source->role() == QAccessible::Notification)
        announcements.append(source->text(QAccessible::Name));
}

} // namespace

class AnnouncementTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt sends accessibility events only once its bridge has found the accessibility bus.
    void initTestCase() {
        QAccessible::installUpdateHandler(recordAnnouncement);
        QTRY_VERIFY2(QAccessible::isActive(), "Qt's accessibility did not become active; "
                                              "run under tests/window/with-accessibility.sh");
    }
    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }

    void init() {
        m_workingDirectory.emplace();
        m_catcher.emplace();
        announcements.clear();
    }
    void cleanup() {
        m_form.reset();
        m_catcher.reset();
        m_workingDirectory.reset();
    }

    void eachCountIsAnnouncedOnce_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("start") << stockBytes({19, 20}) << QStringList{}
                               << QStringList{"Noch 19 Flaschen"};
        QTest::newRow("start without a stock file")
            << QByteArray() << QStringList{} << QStringList{"Noch 0 Flaschen"};
        QTest::newRow("crate bought") << stockBytes({19, 20}) << QStringList{"Button1"}
                                      << QStringList{"Noch 19 Flaschen", "Noch 39 Flaschen"};
        QTest::newRow("bottles taken to the last")
            << stockBytes({2, 20}) << QStringList{"Button2", "Button2"}
            << QStringList{"Noch 2 Flaschen", "Noch 1 Flaschen", "Kein Bier mehr da!"};
        QTest::newRow("last crate opened, with the alert")
            << stockBytes({20, 20}) << QStringList{"Button2", "Button2"}
            << QStringList{"Noch 20 Flaschen", "Noch 19 Flaschen", "Noch 18 Flaschen"};
        QTest::newRow("info panel opened and closed")
            << stockBytes({19, 20}) << QStringList{"Button3", "Button4"}
            << QStringList{"Noch 19 Flaschen"};
    }
    void eachCountIsAnnouncedOnce() {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, expected);
        if (!stored.isEmpty())
            writeStockFile(stored);
        openForm();
        QTRY_COMPARE(announcements, QStringList{expected.first()});
        for (const QString& button : clicks) {
            QTest::mouseClick(m_form->findChild<QPushButton*>(button), Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        QCOMPARE(announcements, expected);
    }

    // The start is announced on the window's first activation only, not each time the user
    // comes back to it.
    void startIsAnnouncedOnceAcrossActivations() {
        writeStockFile(stockBytes({7, 20}));
        openForm();
        QTRY_COMPARE(announcements, QStringList{"Noch 7 Flaschen"});
        for (int round = 0; round < 2; ++round) {
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            m_form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        }
        QCoreApplication::processEvents();
        QCOMPARE(announcements, QStringList{"Noch 7 Flaschen"});
    }

    // A window that never becomes active has said nothing yet.
    void nothingIsAnnouncedBeforeTheWindowIsActive() {
        writeStockFile(stockBytes({7, 20}));
        m_form = std::make_unique<FormUnderTest>();
        QCoreApplication::processEvents();
        QCOMPARE(announcements, QStringList{});
    }

  private:
    void openForm() {
        m_form = std::make_unique<FormUnderTest>();
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    std::optional<TemporaryWorkingDirectory> m_workingDirectory;
    std::optional<MessageBoxCatcher> m_catcher;
    std::unique_ptr<TForm1> m_form;
};

QTEST_MAIN(AnnouncementTest)
#include "AnnouncementTest.moc"
