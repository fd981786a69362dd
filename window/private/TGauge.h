#pragma once

#include <QColor>
#include <QProgressBar>

// The percentage bar: a black frame, white inside, a fill from the left in ForeColor, and the
// value as "n%" centred over it, drawn inverted against what lies beneath.
class TGauge : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(int Progress READ Progress WRITE setProgress)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)

  public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return value(); }
    // Clamps to 0..100 first; repaints only when the shown value changes.
    void setProgress(int percent);

    QColor ForeColor() const { return m_foreColor; }
    // Repaints only when the colour changes.
    void setForeColor(const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_foreColor{0, 128, 0};
};
