#pragma once

#include "StockState.h"

#include <QWidget>

#include <memory>

class CountAnnouncer;
class QPushButton;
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

    // Saves the stock as closing the window does, for a program that ends some other way;
    // does nothing when nothing has changed since the last save. Throws StockIoError.
    void SaveBeforeExit();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate();
    void FormClose();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    void ApplyDesignLook();
    void ShowBackgroundPicture();
    void ApplyCountingResult(const StockDisplay& display);
    void ConnectButton(QPushButton* button, void (TForm1::*handler)());

    std::unique_ptr<Ui::TForm1> ui;
    CountAnnouncer* countAnnouncer = nullptr;
    StockState Stock;
    bool savedSinceLastChange = false;
};
