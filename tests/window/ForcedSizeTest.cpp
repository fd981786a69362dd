/*
 * Forces a shown window to maximized and to full screen through its QWindow, then checks that the
 * 300 by 300 content area is the same pixel for pixel and that button, label and saving on close
 * still work. The window must be open before it is forced, since windowHandle() is null until the
 * native window exists.
 */
#include "FormUnderTest.h"
#include "StockFileBytes.h"
#include "TemporaryWorkingDirectory.h"
#include "TryUntil.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

namespace {

const QRect content(0, 0, 300, 300);

} // namespace

// A window manager or compositor may maximize the window or give it another size although it
// offers neither. The window takes the size and its content stays as it was, in place.
class ForcedSizeTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { m_workingDirectory.emplace(); }
    void cleanup() {
        m_form.reset();
        m_workingDirectory.reset();
    }

    void contentStaysInPlace_data() {
        QTest::addColumn<std::function<void(QWidget&)>>("force");
        QTest::newRow("maximized") << std::function<void(QWidget&)>(
            [](QWidget& window) { window.windowHandle()->setWindowStates(Qt::WindowMaximized); });
        QTest::newRow("full screen") << std::function<void(QWidget&)>(
            [](QWidget& window) { window.windowHandle()->setWindowStates(Qt::WindowFullScreen); });
    }
    void contentStaysInPlace() {
        QFETCH(std::function<void(QWidget&)>, force);
        writeStockFile(stockBytes({7, 27}));
        QVERIFY(openForm());
        const QImage before = m_form->grab(content).toImage();

        force(*m_form);
        // The new size arrives later, from the window system, so it is polled for; without the
        // wait the second picture could still be one of the old size and prove nothing.
        TRY_VERIFY(m_form->width() > content.width() && m_form->height() > content.height());

        // Compared before the click, which changes label and bar: 7 bottles and a crate of 20 make
        // 27.
        QCOMPARE(m_form->grab(content).toImage(), before);
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("Button1")),
                          Qt::LeftButton);
        QCOMPARE(m_form->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
                 QStringLiteral("Noch 27 Flaschen"));
        QVERIFY(m_form->close());
        QCOMPARE(readStockFile(), stockBytes({27, 27}));
    }

  private:
    bool openForm() { return showNewForm(m_form); }

    std::optional<TemporaryWorkingDirectory> m_workingDirectory;
    std::unique_ptr<FormUnderTest> m_form;
};

QTEST_MAIN(ForcedSizeTest)
#include "ForcedSizeTest.moc"
