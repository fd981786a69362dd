#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class QWidget;

// Ends the event loop right after the watched widget's first paint. The quit is queued, so the
// paint and the flush to the display finish first; the moment the queued call runs is handed to
// the report function, which prints the figures.
class FirstPaintQuit : public QObject {
    Q_OBJECT

  public:
    using Report = std::function<void(std::int64_t paintedAtUs)>;

    FirstPaintQuit(QWidget& widget, Report report);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Report m_report;
    bool m_painted = false;
};
