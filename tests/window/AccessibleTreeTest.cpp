// What a screen reader is shown of the window: the roles of its parts, the decoration left
// out, and the notification that announces each new count. That Orca speaks it is shown by
// tests/a11y with the real screen reader.
#include "FormUnderTest.h"
#include "StockFileBytes.h"
#include "TGauge.h"
#include "TemporaryWorkingDirectory.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

// Runs the real form on a stock of 19 bottles with a 100 % mark of 20 and checks what assistive
// software and keyboard users get from it. Qt Test calls init() and cleanup() around each test
// function and each data row, so a click in one case never changes the stock another starts from.
// The tests find controls by object name, act on them with simulated clicks and keys, then compare
// the accessibility tree, the focus and the visible text. Object names such as Panel1 and Button4
// can only be looked up once Button3 has been pressed.
class AccessibleTreeTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // The order matters: the directory first, then the stock file, then the form, whose
        // expected 19 bottles and 95 % come from that file.
        m_workingDirectory.emplace();
        writeStockFile(stockBytes({19, 20}));
        m_form = std::make_unique<FormUnderTest>();
        m_form->show();
        m_form->activateWindow();
        // A widget reports hasFocus() only while its window is active, so the focus checks would
        // fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup() {
        // The form goes before the directory, the reverse of init(), so it never outlives the
        // directory it ran in.
        m_form.reset();
        m_workingDirectory.reset();
    }

    void roles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::newRow("window") << "" << QAccessible::Window;
        QTest::newRow("Panel1") << "Panel1" << QAccessible::Pane;
        QTest::newRow("Gauge1") << "Gauge1" << QAccessible::ProgressBar;
        QTest::newRow("Label2") << "Label2" << QAccessible::StaticText;
        QTest::newRow("Button1") << "Button1" << QAccessible::Button;
    }
    // The panel exists once "Info" has been pressed; from then on a screen reader finds it in
    // the window like every other control.
    void roles() {
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        click("Button3");
        QCOMPARE(accessible(name)->role(), role);
        if (!name.isEmpty()) {
            // The link is checked both ways, since a screen reader may walk up from a control as
            // well as down from the window.
            QCOMPARE(accessible(name)->parent(), accessible(QString()));
            QVERIFY(accessible(QString())->indexOfChild(accessible(name)) >= 0);
        }
    }

    void pictureIsLeftOut() {
        QAccessibleInterface* window = accessible(QString());
        QCOMPARE(window->indexOfChild(accessible("Image1")), -1);
        QStringList children;
        for (int i = 0; i < window->childCount(); ++i)
            children.append(window->child(i)->object()->objectName());
        // On failure the joined list shows which names were found. The check for Label2 that
        // follows keeps an empty list from passing as success.
        QVERIFY2(!children.contains("Image1"), qPrintable(children.join(u' ')));
        QVERIFY2(children.contains("Label2"), qPrintable(children.join(u' ')));
        // childAt() takes screen coordinates, hence mapToGlobal(). Nothing may be reported at this
        // point of the form.
        QVERIFY(!window->childAt(m_form->mapToGlobal(QPoint(150, 250)).x(),
                                 m_form->mapToGlobal(QPoint(150, 250)).y()));
    }

    void barIsAReadOnlyIndicatorWithItsValue() {
        QAccessibleInterface* bar = accessible("Gauge1");
        QVERIFY(bar->state().readOnly);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Bestand in Prozent"));
        // 19 of 20 bottles give 95. The description carries the percent sign, the value is the
        // bare number.
        QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("95%"));
        QCOMPARE(bar->text(QAccessible::Value), QStringLiteral("95"));
        QAccessibleValueInterface* value = bar->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 95);
        // An assistive tool may try to set the value. Neither the interface nor the gauge itself
        // may follow.
        value->setCurrentValue(10);
        QCOMPARE(value->currentValue().toInt(), 95);
        QCOMPARE(m_form->findChild<TGauge*>("Gauge1")->Progress(), 95);
        click("Button1");
        // The interface fetched before the click is used again, so it has to read the gauge live
        // rather than keep an old value.
        QCOMPARE(value->currentValue().toInt(), 100);
        QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("100%"));
    }

    void eachNewCountIsANotification_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("countText");
        // Counted from 19: a crate adds 20 and gives 39, a bottle taken leaves 18.
        QTest::newRow("crate bought") << "Button1"
                                      << "Noch 39 Flaschen";
        QTest::newRow("bottle taken") << "Button2"
                                      << "Noch 18 Flaschen";
    }
    void eachNewCountIsANotification() {
        QFETCH(QString, button);
        QFETCH(QString, countText);
        // Focus is placed first so that the last check can tell whether the announcement took it
        // away.
        control<QPushButton>(button).setFocus();
        click(button);

        QCOMPARE(control<QLabel>("Label2").text(), countText);
        QAccessibleInterface* window = accessible(QString());
        QStringList notifications;
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            if (child->role() == QAccessible::Notification) {
                notifications.append(child->text(QAccessible::Name));
                QCOMPARE(child->parent(), window);
                QCOMPARE(window->indexOfChild(child), i);
            }
        }
        // Comparing whole lists fails for a missing notification as well as for a second one.
        QCOMPARE(notifications, QStringList{countText});
        QVERIFY(control<QPushButton>(button).hasFocus());
    }

    void closingThePanelGivesTheFocusBackToInfo() {
        click("Button3");
        control<QPushButton>("Button4").setFocus();
        // Space presses the focused button, so this closes the panel by keyboard alone.
        QTest::keyClick(&control<QPushButton>("Button4"), Qt::Key_Space);
        QVERIFY(!control<QWidget>("Panel1").isVisible());
        QVERIFY(control<QPushButton>("Button3").hasFocus());
    }

    void infoMovesTheFocusIntoThePanel() {
        control<QPushButton>("Button3").setFocus();
        QTest::keyClick(&control<QPushButton>("Button3"), Qt::Key_Space);
        QVERIFY(control<QWidget>("Panel1").isVisible());
        QVERIFY(control<QPushButton>("Button4").hasFocus());
    }

    void escapeClosesThePanelAsSchliessenDoes_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("focusedAfter");
        QTest::newRow("on Schließen") << "Button4"
                                      << "Button3";
        QTest::newRow("in the text") << "Memo1"
                                     << "Button3";
        QTest::newRow("on Info") << "Button3"
                                 << "Button3";
        // Covered by the panel but still in the tab order: the panel closes all the same.
        QTest::newRow("on a counting button") << "Button1"
                                              << "Button1";
    }
    void escapeClosesThePanelAsSchliessenDoes() {
        QFETCH(QString, focused);
        QFETCH(QString, focusedAfter);
        click("Button3");
        // This must follow the click, because opening the panel moves the focus to Button4.
        control<QWidget>(focused).setFocus();
        QSignalSpy closeClicks(&control<QPushButton>("Button4"), &QPushButton::clicked);
        QTest::keyClick(&control<QWidget>(focused), Qt::Key_Escape);
        // Escape has to act through Button4's own click, exactly once.
        QCOMPARE(closeClicks.size(), 1);
        QVERIFY(!control<QWidget>("Panel1").isVisible());
        QVERIFY(control<QWidget>(focusedAfter).hasFocus());
        // The count still stands at 19, so Escape set off no counting button, even with the focus
        // on Button1.
        QCOMPARE(control<QLabel>("Label2").text(), QStringLiteral("Noch 19 Flaschen"));
    }

    // With the panel closed, Escape belongs to the focused control: nothing else reacts to it.
    void escapeWithThePanelClosedDoesNothing_data() {
        QTest::addColumn<bool>("openedBefore");
        QTest::newRow("panel never opened") << false;
        QTest::newRow("panel opened and closed") << true;
    }
    void escapeWithThePanelClosedDoesNothing() {
        QFETCH(bool, openedBefore);
        if (openedBefore) {
            click("Button3");
            click("Button4");
        }
        auto& button = control<QPushButton>("Button2");
        button.setFocus();
        KeyPressCounter escapes(button, Qt::Key_Escape);
        // control() returns a reference and so needs an existing widget; here the button may be
        // absent, so the pointer is looked up directly.
        auto* closeButton = m_form->findChild<QPushButton*>(QStringLiteral("Button4"));
        QCOMPARE(closeButton != nullptr, openedBefore);
        // A spy needs an object to watch, so it exists only if the button does. Created after the
        // closing click, it starts at zero.
        std::optional<QSignalSpy> closeClicks;
        if (closeButton)
            closeClicks.emplace(closeButton, &QPushButton::clicked);
        QTest::keyClick(&button, Qt::Key_Escape);
        // Proves that the key reached the button; otherwise the checks below could pass without
        // any Escape delivered.
        QCOMPARE(escapes.count(), 1);
        if (closeClicks)
            QCOMPARE(closeClicks->size(), 0);
        if (auto* panel = m_form->findChild<QWidget*>(QStringLiteral("Panel1")))
            QVERIFY(!panel->isVisible());
        QVERIFY(button.hasFocus());
    }

  private:
    // Counts the presses of one key that reach a widget.
    class KeyPressCounter : public QObject {
      public:
        KeyPressCounter(QWidget& widget, int key) : m_key(key) { widget.installEventFilter(this); }
        int count() const { return m_count; }

      protected:
        bool eventFilter(QObject*, QEvent* event) override {
            // The type is tested first, as the cast is valid only for key events.
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == m_key)
                ++m_count;
            // Returning false passes the event on, so counting does not change how the widget
            // reacts.
            return false;
        }

      private:
        int m_key;
        int m_count = 0;
    };

    template <class Widget> Widget& control(const QString& name) {
        return controlOf<Widget>(*m_form, name);
    }
    // The window's interface for an empty name.
    QAccessibleInterface* accessible(const QString& name) {
        QObject* object =
            name.isEmpty() ? static_cast<QObject*>(m_form.get()) : &control<QWidget>(name);
        // Qt owns the returned interface, so callers must not delete it.
        return QAccessible::queryAccessibleInterface(object);
    }
    void click(const QString& button) {
        QTest::mouseClick(&control<QPushButton>(button), Qt::LeftButton);
    }

    std::optional<TemporaryWorkingDirectory> m_workingDirectory;
    // Declared after the directory, so it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<TForm1> m_form;
};

QTEST_MAIN(AccessibleTreeTest)
#include "AccessibleTreeTest.moc"
