#include "window/Unit1.h"
#include "ui_InfoPanel.h"
#include "ui_Unit1.h"

#include "AlertHoldsInput.h"
#include "ClientSize.h"
#include "CountAnnouncer.h"
#include "window/ErrorBox.h"
#include "HandlerBarrier.h"
#include "LastCrateAlert.h"
#include "NetworkFolderPoller.h"
#include "media/PngPicture.h"
#include "stock/Stock.h"
#include "stock/StockDocument.h"
#include "StockFileWatcher.h"
#include "TightButtonStyle.h"
#include "WindowAccessibility.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

namespace {

constexpr int clientWidth = 300;
constexpr int clientHeight = 300;
const QColor titleBlue(0, 0, 160);
// Below the title strip; a layout file gives the position of what it contains, not its own.
constexpr QPoint infoPanelPosition(0, 40);
// Often enough that a change is saved soon after the lock is free, rarely enough to cost nothing:
// each try is one look at the lock, never a wait, and none while a save hangs in the file system.
constexpr int saveRetryIntervalMs = 300;
const QString savedTitle = QStringLiteral("FLASCHOMAT");
// The desktop's mark of a document with unsaved changes, shown by setWindowModified.
const QString unsavedTitle = QStringLiteral("FLASCHOMAT[*]");

QFont pixelFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void setBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
}

// A fixed background takes a fixed text colour too: the system's text colour is light under a
// dark colour scheme and would vanish on white.
void setColours(QWidget& widget, const QColor& background, const QColor& text) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    widget.setPalette(palette);
}

// A label keeps its left edge and takes the width of its text.
void setLabelText(QLabel& label, const QString& text) {
    label.setText(text);
    label.adjustSize();
}

QColor toQColor(Colour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

} // namespace

TForm1::TForm1(StockDocument& document, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_document(document), m_ui(std::make_unique<Ui::TForm1>()) {
    // Set before the controls exist, so that they take it over as they are created.
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11, false));
    installWindowAccessibility();
    m_ui->setupUi(this);
    leaveOutOfAccessibleTree(*m_ui->Image1);
    m_countAnnouncer = new CountAnnouncer(this);
    m_countAnnouncer->announceOnActivation(*m_ui->Label2);
    fixClientSize(*this, QSize(clientWidth, clientHeight));
    applyDesignLook();
    showBackgroundPicture();

    connectButton(m_ui->Button1, &TForm1::Button1Click);
    connectButton(m_ui->Button2, &TForm1::Button2Click);
    connectButton(m_ui->Button3, &TForm1::Button3Click);

    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen()->availableGeometry()));
    m_saveRetry = new QTimer(this);
    m_saveRetry->setInterval(saveRetryIntervalMs);
    connect(m_saveRetry, &QTimer::timeout, this,
            [this] { runHandler(this, [this] { retrySave(); }); });
    runHandler(this, [this] { FormCreate(); });

    // Other copies of the program may share the stock file: the window shows what they save.
    connect(new StockFileWatcher(this), &StockFileWatcher::stockFileMayHaveChanged, this,
            [this] { runHandler(this, [this] { showStoredStock(); }); });
    // inotify sees nothing another machine saves on a network share.
    connect(new NetworkFolderPoller(*this), &NetworkFolderPoller::stockFileMayHaveChanged, this,
            [this] { runHandler(this, [this] { showStoredStock(); }); });
}

TForm1::~TForm1() = default;

void TForm1::applyDesignLook() {
    setBackground(*this, palette().color(QPalette::Button));

    m_ui->Label1->setFont(pixelFont(QStringLiteral("Verdana"), 32, true));
    setColours(*m_ui->Label1, titleBlue, Qt::white);
    m_ui->Label1->adjustSize();

    m_ui->Label2->setFont(pixelFont(QStringLiteral("Verdana"), 21, true));
    // The count is read at a glance: black on white gives it the strongest contrast.
    setColours(*m_ui->Label2, Qt::white, Qt::black);
    m_ui->Label2->adjustSize();

    const QFont buttonFont = pixelFont(QStringLiteral("MS Sans Serif"), 11, true);
    m_ui->Button1->setFont(buttonFont);
    m_ui->Button2->setFont(buttonFont);

    // 25 × 25 pixels leave "Info" no room for the padding some styles give a caption.
    auto* infoStyle = new TightButtonStyle;
    infoStyle->setParent(m_ui->Button3);
    m_ui->Button3->setStyle(infoStyle);
}

// Made last, the panel lies above every other control; its controls follow "Info" in the tab
// order, where a keyboard user looks for them after opening it.
TPanel& TForm1::infoPanel() {
    if (!m_panel) {
        auto* panel = new TPanel(this);
        Ui::InfoPanel panelUi;
        panelUi.setupUi(panel);
        panel->move(infoPanelPosition);
        // The panel's own caption lies under the memo; the memo keeps the system's colours.
        setColours(*panel, titleBlue, Qt::black);
        QWidget::setTabOrder(m_ui->Button3, panelUi.Button4);
        connectButton(panelUi.Button4, &TForm1::Button4Click);
        // Escape closes the panel as "Schließen" does. The shortcut belongs to the panel, so it is
        // live only while the panel is shown; otherwise Escape goes to the focused control.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), panel);
        escape->setAutoRepeat(false);
        connect(escape, &QShortcut::activated, panelUi.Button4, &QPushButton::click);
        m_panel = panel;
        m_panelCloseButton = panelUi.Button4;
    }
    return *m_panel;
}

void TForm1::showBackgroundPicture() {
    // A picture that cannot be read leaves the window without it. The pixmap holds it in the
    // format the window is painted in, converted once here rather than at each paint.
    QImage picture = readPngPicture(QStringLiteral(":/background.png"));
    if (!picture.isNull())
        m_ui->Image1->setPicture(QPixmap::fromImage(std::move(picture)));
}

void TForm1::connectButton(QPushButton* button, void (TForm1::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, handler] {
        // Keys and clicks wait for the warning, which then blocks them; a screen reader's press
        // comes by none of those ways and is dropped here, so that nothing runs inside the alert.
        if (AlertHoldsInput::active())
            return;
        runHandler(this, [this, handler] { (this->*handler)(); });
    });
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (AlertHoldsInput::refusesClose(*this)) {
        event->ignore();
        return;
    }
    switch (runCloseHandler(this, [this] { FormClose(); })) {
    case CloseOutcome::closed:
        event->accept();
        break;
    case CloseOutcome::keepOpen:
        event->ignore();
        break;
    case CloseOutcome::quitWithoutSaving:
        m_document.discardChanges();
        event->accept();
        break;
    }
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        runHandler(this, [this] { showStoredStock(); });
    QWidget::changeEvent(event);
}

void TForm1::FormCreate() {
    m_document.load();
    const StockDisplay display = m_document.startupDisplay();
    if (display.BarPercent)
        m_ui->Gauge1->setProgress(*display.BarPercent);
    if (display.LabelText)
        setLabelText(*m_ui->Label2, QString::fromStdString(*display.LabelText));
    showFailure(display);
}

void TForm1::FormClose() {
    m_document.saveForClose();
}

void TForm1::Button1Click() {
    const StockDisplay display = m_document.change(BuyCrate);
    showSaveState();
    applyCountingResult(display);
}

void TForm1::Button2Click() {
    const StockDisplay display = m_document.change(TakeBottle);
    showSaveState();
    applyCountingResult(display);
}

void TForm1::Button3Click() {
    infoPanel().show();
    // The focus goes with the panel: a screen reader then names the panel at once, and Escape or
    // "Schließen" is one key away.
    m_panelCloseButton->setFocus();
}

void TForm1::Button4Click() {
    TPanel& panel = infoPanel();
    // Hidden with the focus inside, the panel would pass it on to "1 Kiste gekauft"; a keyboard
    // user expects it back on "Info", where the panel was opened.
    if (panel.isAncestorOf(focusWidget()))
        m_ui->Button3->setFocus();
    panel.hide();
}

// The order is the one the user sees: label, bar, then the alert, and the colour only after the
// alert has been dismissed. A failure leaves what was applied before it on screen.
void TForm1::applyCountingResult(const StockDisplay& display) {
    if (display.LabelText) {
        setLabelText(*m_ui->Label2, QString::fromStdString(*display.LabelText));
        m_countAnnouncer->announce(m_ui->Label2->text());
    }
    if (display.BarPercent)
        m_ui->Gauge1->setProgress(*display.BarPercent);
    if (showFailure(display))
        return;
    if (display.LastCrateAlert)
        runLastCrateAlert(*this);
    if (display.BarColour)
        m_ui->Gauge1->setForeColor(toQColor(*display.BarColour));
}

// The stock model's failure is part of what it returns: the error box shows it where it stopped
// the operation, after the items it had set.
bool TForm1::showFailure(const StockDisplay& display) {
    if (display.Failure)
        showErrorBox(this, QString::fromStdString(*display.Failure));
    return display.Failure.has_value();
}

// Another copy of the program has saved: the window shows the stock as stored, as it would had it
// made those changes itself, but without the alert and without a word to a screen reader, whose
// user is busy with something else. The label's accessible text follows the label; the count is
// spoken when the user next comes to the window.
void TForm1::showStoredStock() {
    if (const std::optional<StockDisplay> display = m_document.refresh())
        showStockDisplay(*display);
}

// Quiet for a screen reader: the change was not the user's doing just now.
void TForm1::showStockDisplay(const StockDisplay& display) {
    const HeldBackValueChanges quiet;
    if (display.LabelText)
        setLabelText(*m_ui->Label2, QString::fromStdString(*display.LabelText));
    if (display.BarPercent)
        m_ui->Gauge1->setProgress(*display.BarPercent);
    if (display.BarColour)
        m_ui->Gauge1->setForeColor(toQColor(*display.BarColour));
}

// A change that could not be saved is shown all the same; the title says that it is not saved
// yet, and the window keeps trying until it is.
void TForm1::showSaveState() {
    const bool unsaved = m_document.hasUnsavedChanges();
    setWindowTitle(unsaved ? unsavedTitle : savedTitle);
    setWindowModified(unsaved);
    if (!unsaved)
        m_saveRetry->stop();
    else if (!m_saveRetry->isActive())
        m_saveRetry->start();
}

// Shown as another copy's save is: the stock as stored may have moved on meanwhile.
void TForm1::retrySave() {
    const StockDocument::Retry retry = m_document.retrySave();
    if (retry.display)
        showStockDisplay(*retry.display);
    showSaveState();
}
