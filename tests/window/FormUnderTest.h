#pragma once

#include "stock/StockDocument.h"
#include "window/Unit1.h"

#include <QString>
#include <QTest>

#include <memory>

// Holds the stock document, so that it is made before the window and outlives it.
struct StockDocumentHolder {
    StockDocument m_heldDocument;
};

// The window with a stock document of its own, as the program's main() makes them.
class FormUnderTest : private StockDocumentHolder, public TForm1 {
  public:
    FormUnderTest() : TForm1(m_heldDocument) {}
    StockDocument& document() { return m_heldDocument; }
};

// Makes a new window into `form`, shows it and waits until it is on screen.
inline bool showNewForm(std::unique_ptr<FormUnderTest>& form) {
    form.reset();
    form = std::make_unique<FormUnderTest>();
    form->show();
    return QTest::qWaitForWindowExposed(form.get());
}

// A control of the window by its object name; a missing one ends the test run.
template <class Widget> Widget& controlOf(QWidget& form, const QString& name) {
    auto* widget = form.findChild<Widget*>(name);
    if (!widget)
        qFatal("the window has no control named %s", qPrintable(name));
    return *widget;
}
