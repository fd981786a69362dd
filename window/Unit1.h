#pragma once

#include <QWidget>

#include <memory>

class CountAnnouncer;
class QPushButton;
class QTimer;
class StockDocument;
class TPanel;
struct StockDisplay;

namespace Ui {
class TForm1;
}

// The program's one window: picture, title, stock label, percentage bar, the two counting
// buttons and the info panel. It turns clicks into changes of the stock document and shows what
// the stock model returns; the document is loaded when the window is created, saved after each
// change and when the window closes.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(StockDocument& document, QWidget* parent = nullptr);
    ~TForm1() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void FormCreate();
    void FormClose();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    TPanel& infoPanel();
    void applyDesignLook();
    void showBackgroundPicture();
    void applyCountingResult(const StockDisplay& display);
    bool showFailure(const StockDisplay& display);
    void showStoredStock();
    void showStockDisplay(const StockDisplay& display);
    void showSaveState();
    void retrySave();
    void connectButton(QPushButton* button, void (TForm1::*handler)());

    StockDocument& m_document;
    std::unique_ptr<Ui::TForm1> m_ui;
    // Made at the first "Info": the window's first paint does not need the panel, and its text
    // box is the costliest control of the window to make.
    TPanel* m_panel = nullptr;
    QPushButton* m_panelCloseButton = nullptr;
    CountAnnouncer* m_countAnnouncer = nullptr;
    // Runs while a shown change is not saved yet (another program holds the file locked).
    QTimer* m_saveRetry = nullptr;
};
