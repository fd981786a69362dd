// What the window announces to a screen reader, recorded in the process: every accessibility event
// goes to a handler of the test's own instead of to the bus, so no screen reader is involved.
// Each announcement is a notification that appears; each must come exactly once.
#include "FormUnderTest.h"
#include "MessageBoxCatcher.h"
#include "StockFileBytes.h"
#include "TGauge.h"
#include "TemporaryWorkingDirectory.h"
#include "TryUntil.h"

#include "stock/Stock.h"
#include "stock/StockDocument.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

namespace {

QStringList announcements;
// Values of the bar as screen readers are told them; they speak each unasked.
QList<int> barValues;

void recordAnnouncement(QAccessibleEvent* event) {
    QAccessibleInterface* source = event->accessibleInterface();
    if (event->type() == QAccessible::ObjectShow && source &&
        source->role() == QAccessible::Notification)
        announcements.append(source->text(QAccessible::Name));
    if (event->type() == QAccessible::ValueChanged && source &&
        source->role() == QAccessible::ProgressBar)
        barValues.append(static_cast<QAccessibleValueChangeEvent*>(event)->value().toInt());
}

} // namespace

class AnnouncementTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt sends accessibility events only once its bridge has found the accessibility bus.
    void initTestCase() {
        QAccessible::installUpdateHandler(recordAnnouncement);
        TRY_VERIFY2(QAccessible::isActive(), "Qt's accessibility did not become active; "
                                             "run under tests/window/with-accessibility.sh");
    }
    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }

    void init() {
        m_workingDirectory.emplace();
        m_catcher.emplace();
        announcements.clear();
        barValues.clear();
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
        TRY_COMPARE(announcements, QStringList{expected.first()});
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
        TRY_COMPARE(announcements, QStringList{"Noch 7 Flaschen"});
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

    // Another copy's save changes the count in silence, wherever the user is; the window says
    // the new count when the user comes to it, once. The user's own clicks are heard at once.
    void anotherCopysSaveIsSpokenWhenTheUserComesBack_data() {
        QTest::addColumn<bool>("savedWhileAway");
        QTest::newRow("saved while the window is active") << false;
        QTest::newRow("saved while another window is active") << true;
    }
    void anotherCopysSaveIsSpokenWhenTheUserComesBack() {
        QFETCH(bool, savedWhileAway);
        writeStockFile(stockBytes({12, 20}));
        openForm();
        TRY_COMPARE(announcements, QStringList{"Noch 12 Flaschen"});
        QWidget elsewhere;
        elsewhere.show();
        if (savedWhileAway) {
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        }

        StockDocument otherCopy;
        otherCopy.load();
        otherCopy.change(TakeBottle);
        const auto& label = *m_form->findChild<QLabel*>(QStringLiteral("Label2"));
        TRY_COMPARE_WITHIN(label.text(), QStringLiteral("Noch 11 Flaschen"), 1000);
        QCOMPARE(m_form->findChild<TGauge*>(QStringLiteral("Gauge1"))->Progress(), 55);
        QCoreApplication::processEvents();
        QCOMPARE(announcements, QStringList{"Noch 12 Flaschen"});
        QCOMPARE(barValues, QList<int>{});

        for (QWidget* window :
             {static_cast<QWidget*>(&elsewhere), static_cast<QWidget*>(m_form.get())}) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
        TRY_COMPARE(announcements, (QStringList{"Noch 12 Flaschen", "Noch 11 Flaschen"}));

        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("Button2")),
                          Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(announcements,
                 (QStringList{"Noch 12 Flaschen", "Noch 11 Flaschen", "Noch 10 Flaschen"}));
        QCOMPARE(barValues, QList<int>{50});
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
