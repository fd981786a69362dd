/*
 * Decides what a screen reader finds in the window and which change events reach it. A factory, to
 * be installed before the controls exist, gives Qt an interface by class name for the window, the
 * panel, the bar and the announcer. The window's interface builds its child list anew at each
 * query, without controls marked as decoration and with the announcers last. Apart from that tree,
 * a scope object swaps the global update handler, so that value changes are dropped while it lives
 * and the former handler returns when it goes.
 */
#include "WindowAccessibility.h"

#include "CountAnnouncer.h"
#include "TGauge.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QList>
#include <QWidget>

namespace {

const char* const decorationProperty = "leftOutOfAccessibleTree";

// The window's accessible children: its controls without the decoration, then the count
// announcer, which is no widget.
class AccessibleWindow : public QAccessibleWidget {
  public:
    explicit AccessibleWindow(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return int(children().size()); }
    // value() gives null for an index outside the list instead of asserting.
    QAccessibleInterface* child(int index) const override { return children().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(children().indexOf(child));
    }

  private:
    // Count, child and index all come from this one list, so they agree: with a decoration first
    // and a label second, the label has index 0. An unset property reads as false and keeps the
    // control.
    QList<QAccessibleInterface*> children() const {
        QList<QAccessibleInterface*> shown;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* control = QAccessibleWidget::child(i);
            if (control && !control->object()->property(decorationProperty).toBool())
                shown.append(control);
        }
        const auto announcers = widget()->findChildren<CountAnnouncer*>(Qt::FindDirectChildrenOnly);
        for (CountAnnouncer* announcer : announcers)
            shown.append(QAccessible::queryAccessibleInterface(announcer));
        return shown;
    }
};

// The bar tells a screen reader what it shows, but the user cannot set it. Over AT-SPI, Qt 6.4
// adds "increase" and "decrease" actions to anything with a value; here they change nothing.
class AccessibleGauge : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit AccessibleGauge(TGauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // At 40 percent the value reads "40" and the description "40%".
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return QString::number(gauge()->Progress());
        if (kind == QAccessible::Description)
            return QString::asprintf("%d%%", gauge()->Progress());
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QVariant currentValue() const override { return gauge()->Progress(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return gauge()->maximum(); }
    QVariant minimumValue() const override { return gauge()->minimum(); }
    QVariant minimumStepSize() const override { return 0; }

  private:
    const TGauge* gauge() const { return static_cast<const TGauge*>(widget()); }
};

class AccessibleAnnouncement : public QAccessibleObject {
  public:
    explicit AccessibleAnnouncement(CountAnnouncer* announcer) : QAccessibleObject(announcer) {}

    // Leads back to the window's interface, which lists the announcer among its children.
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name)
            return {};
        return static_cast<const CountAnnouncer*>(object())->text();
    }
};

// Names are compared as strings, so a renamed class must be renamed here too. On null, Qt goes on
// to the base class's name and ends at its standard interfaces.
QAccessibleInterface* windowInterfaceFactory(const QString& className, QObject* object) {
    if (className == u"TForm1")
        return new AccessibleWindow(static_cast<QWidget*>(object));
    if (className == u"TPanel")
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
    if (className == u"TGauge")
        return new AccessibleGauge(static_cast<TGauge*>(object));
    if (className == u"CountAnnouncer")
        return new AccessibleAnnouncement(static_cast<CountAnnouncer*>(object));
    return nullptr;
}

// Where the events that are not held back go: the handler installed before, or, without one,
// Qt's bridge to the screen readers.
QAccessible::UpdateHandler passedOnTo = nullptr;

void holdBackValueChanges(QAccessibleEvent* event) {
    if (event->type() == QAccessible::ValueChanged)
        return;
    // Left installed, this handler would be called again by updateAccessibility, without end.
    QAccessible::installUpdateHandler(passedOnTo);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(holdBackValueChanges);
}

} // namespace

HeldBackValueChanges::HeldBackValueChanges()
    : m_previous(QAccessible::installUpdateHandler(holdBackValueChanges)) {
    // A nested scope finds this handler already in place and must keep the outer target, or events
    // would be passed on to this handler itself. Scopes have to end in reverse order.
    if (m_previous != holdBackValueChanges)
        passedOnTo = m_previous;
}

HeldBackValueChanges::~HeldBackValueChanges() {
    QAccessible::installUpdateHandler(m_previous);
}

void installWindowAccessibility() {
    // The static registers the factory once per process, however many windows are made.
    static const bool installed = [] {
        QAccessible::installFactory(windowInterfaceFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// The mark is read at each query and counts only for direct children of the window.
void leaveOutOfAccessibleTree(QWidget& decoration) {
    decoration.setProperty(decorationProperty, true);
}
