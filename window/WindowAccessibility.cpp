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
    QAccessibleInterface* child(int index) const override { return children().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(children().indexOf(child));
    }

  private:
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

// Over AT-SPI, Qt gives everything with a value interface "increase" and "decrease" actions,
// which a bar the user cannot set must not offer. So the bar tells its value as the text it
// shows, in its description, and has no value interface.
class AccessibleGauge : public QAccessibleWidget {
  public:
    explicit AccessibleGauge(TGauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text kind) const override {
        const int percent = static_cast<const TGauge*>(widget())->Progress();
        if (kind == QAccessible::Value)
            return QString::number(percent);
        if (kind == QAccessible::Description)
            return QString::asprintf("%d%%", percent);
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }
};

class AccessibleAnnouncement : public QAccessibleObject {
  public:
    explicit AccessibleAnnouncement(CountAnnouncer* announcer) : QAccessibleObject(announcer) {}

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

QAccessibleInterface* WindowInterfaceFactory(const QString& className, QObject* object) {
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

} // namespace

void InstallWindowAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(WindowInterfaceFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void LeaveOutOfAccessibleTree(QWidget& decoration) {
    decoration.setProperty(decorationProperty, true);
}
