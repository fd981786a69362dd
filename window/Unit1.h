#pragma once

#include "StockState.h"

#include <QWidget>

#include <memory>
#include <mutex>

class CountAnnouncer;
class QPushButton;
class TPanel;
struct StockDisplay;

namespace Ui {
class TForm1;
}

// The program's one window: picture, title, stock label, percentage bar, the two counting
// buttons and the info panel. It applies what the stock model returns and keeps the stock file
// in step: loaded when the window is created, saved when it closes.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Saves the stock as closing the window does, for a program that ends some other way, but
    // only when a click has changed it since it was loaded or last saved: what the user did not
    // change is never written (a failed load must not put zeros over an intact file).
    // Safe to call from any thread. Throws StockIoError.
    void saveBeforeExit();

  protected:
    void closeEvent(QCloseEvent* event) override;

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
    StockDisplay changeStock(StockDisplay (*operation)(StockState&));
    void applyCountingResult(const StockDisplay& display);
    void connectButton(QPushButton* button, void (TForm1::*handler)());

    std::unique_ptr<Ui::TForm1> m_ui;
    // Made at the first "Info": the window's first paint does not need the panel, and its text
    // box is the costliest control of the window to make.
    TPanel* m_panel = nullptr;
    CountAnnouncer* m_countAnnouncer = nullptr;
    // saveBeforeExit may run on a thread of the toolkit's own when the display goes away, so the
    // stock and its flag are changed and saved only under this lock.
    std::mutex m_stockLock;
    StockState m_stock;
    bool m_stockHasUnsavedChanges = false;
};
