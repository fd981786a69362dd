/*
 * Checks the gauge both by the pixels it paints and by the values it reports. QTest calls init()
 * and cleanup() around each test and each data row, so every check starts with a new gauge of a
 * fixed size and no state carries over. The drawing tests set a progress, turn the gauge into an
 * image and judge that, through measureGauge() at the normal scale and through coloursAlong() at
 * several scales. The remaining tests read values back or count paint events.
 */
#include "GaugePixels.h"
#include "TGauge.h"

#include <QTest>

namespace {

constexpr int gaugeWidth = 281;
constexpr int gaugeHeight = 17;
// The frame takes one pixel on either side, which leaves 279 columns for the fill.
constexpr int innerWidth = gaugeWidth - 2;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

  protected:
    // Returning false lets the event go on to the widget, which still paints itself.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The colours met walking from a point in steps, each run of one colour as one letter: B black,
// F the fill, W white, ? anything else. Pixels the picture was not painted with are skipped at
// the start, for sizes that end in a fraction of a device pixel.
QString coloursAlong(const QImage& image, QPoint point, QPoint step, const QColor& fill,
                     const QColor& unpainted) {
    QString runs;
    // The walk ends only by leaving the picture, so the step must not be zero. A column through a
    // full bar reads "BFB" beside the text; a white seam under the top frame would make it "BWFB".
    for (; image.rect().contains(point); point += step) {
        const QColor colour = image.pixelColor(point);
        // Only a leading stretch is skipped. Once a run has begun, the unpainted colour counts
        // like any other and shows up as a question mark.
        if (runs.isEmpty() && colour == unpainted)
            continue;
        const QChar letter = colour == Qt::black   ? u'B'
                             : colour == fill      ? u'F'
                             : colour == Qt::white ? u'W'
                                                   : u'?';
        if (!runs.endsWith(letter))
            runs += letter;
    }
    return runs;
}

} // namespace

class GaugeTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        m_gauge.emplace();
        m_gauge->resize(gaugeWidth, gaugeHeight);
    }
    void cleanup() { m_gauge.reset(); }

    void drawsFillFrameAndInvertedText_data() {
        QTest::addColumn<int>("progress");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("fillWidth");
        QTest::addColumn<bool>("textOverWhite");
        QTest::addColumn<bool>("textOverFill");

        QTest::newRow("empty: black text on white") << 0 << green << 0 << true << false;
        QTest::newRow("95 green: text in the inverse over the fill")
            << 95 << green << innerWidth * 95 / 100 << false << true;
        QTest::newRow("50 yellow: text split across the edge")
            << 50 << yellow << innerWidth * 50 / 100 << true << true;
        // 279 * 25 / 100 is 69.75, so a fill rounded up to 70 pixels would fail here.
        QTest::newRow("25 red: width truncated") << 25 << red << 69 << true << false;
        QTest::newRow("full red bar") << 100 << red << innerWidth << false << true;
    }
    void drawsFillFrameAndInvertedText() {
        QFETCH(int, progress);
        QFETCH(QColor, colour);
        QFETCH(int, fillWidth);
        QFETCH(bool, textOverWhite);
        QFETCH(bool, textOverFill);

        m_gauge->setForeColor(colour);
        m_gauge->setProgress(progress);
        const GaugePixels pixels = measureGauge(m_gauge->grab().toImage(), colour);

        QVERIFY(pixels.frameIsBlack);
        QCOMPARE(pixels.fillWidth, fillWidth);
        QCOMPARE(pixels.textPixelsOverWhite > 0, textOverWhite);
        QCOMPARE(pixels.textPixelsOverFill > 0, textOverFill);
        // Without any text the centre is -1, which is 141 away from the expected 140, so this
        // fails for a missing text as well.
        QVERIFY2(std::abs(pixels.textCentreX - gaugeWidth / 2) <= 2,
                 qPrintable(QString::number(pixels.textCentreX)));
    }

    void showsThePercentageAsText() {
        // At 95 the text lies over the fill and at 5 over the white part, so only the sum of both
        // counts can be compared.
        m_gauge->setProgress(95);
        const GaugePixels ninetyFive = measureGauge(m_gauge->grab().toImage(), green);
        m_gauge->setProgress(5);
        const GaugePixels five = measureGauge(m_gauge->grab().toImage(), green);
        // "95%" has one digit more than "5%".
        QVERIFY(ninetyFive.textPixelsOverFill + ninetyFive.textPixelsOverWhite >
                five.textPixelsOverFill + five.textPixelsOverWhite);
        QCOMPARE(m_gauge->text(), QStringLiteral("5%"));
    }

    // Scaled by a fraction, a one-pixel frame drawn as a line and a fill drawn as an area can
    // round apart and leave a white seam between them.
    void frameMeetsTheFillAtEveryScale_data() {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("1.25x") << 1.25;
        QTest::newRow("1.5x") << 1.5;
        QTest::newRow("2x") << 2.0;
    }
    void frameMeetsTheFillAtEveryScale() {
        QFETCH(qreal, scale);
        const QColor unpainted(255, 0, 255);
        m_gauge->setProgress(100);
        // At 1.25 the width is 351.25, which toSize() rounds to 351; the extra pixel makes room
        // for the fraction. Whatever the gauge does not cover keeps the unpainted colour.
        QPixmap picture((QSizeF(m_gauge->size()) * scale).toSize() + QSize(1, 1));
        picture.setDevicePixelRatio(scale);
        picture.fill(unpainted);
        m_gauge->render(&picture);
        const QImage image = picture.toImage().convertToFormat(QImage::Format_RGB32);

        const int right = image.width() - 1;
        const int bottom = image.height() - 1;
        const int column = image.width() / 10; // well left of the text
        const int row = image.height() / 2;
        // Each of the four walks starts at an outer edge and must meet black and then the fill,
        // with nothing between them. Later runs are cut off, so text further in does not matter.
        QCOMPARE(coloursAlong(image, {column, 0}, {0, 1}, green, unpainted).left(2), "BF");
        QCOMPARE(coloursAlong(image, {column, bottom}, {0, -1}, green, unpainted).left(2), "BF");
        QCOMPARE(coloursAlong(image, {0, row}, {1, 0}, green, unpainted).left(2), "BF");
        QCOMPARE(coloursAlong(image, {right, row}, {-1, 0}, green, unpainted).left(2), "BF");

        // The text, in the fill's inverse, stays centred.
        int left = right;
        int last = -1;
        // The inverse of green (0, 128, 0) is (255, 127, 255), which differs from the unpainted
        // (255, 0, 255), so the margin is not taken for text.
        for (int y = 0; y <= bottom; ++y)
            for (int x = 0; x <= right; ++x)
                if (image.pixelColor(x, y) == QColor(255, 127, 255)) {
                    left = std::min(left, x);
                    last = std::max(last, x);
                }
        QVERIFY(last >= 0);
        // Dividing by the scale turns device pixels back into the widget's own, so the same
        // tolerance of 2 serves every scale.
        const double centre = (left + last) / 2.0 / scale;
        QVERIFY2(std::abs(centre - gaugeWidth / 2.0) <= 2, qPrintable(QString::number(centre)));
    }

    void clampsTheValue_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown");
        QTest::newRow("above 100") << 150 << 100;
        QTest::newRow("far above") << std::numeric_limits<int>::max() << 100;
        QTest::newRow("below 0") << -5 << 0;
        QTest::newRow("far below") << std::numeric_limits<int>::min() << 0;
        QTest::newRow("in range") << 42 << 42;
    }
    void clampsTheValue() {
        QFETCH(int, value);
        QFETCH(int, shown);
        // A new gauge is at 0 already, so without this step a value of -5 that was merely ignored
        // would pass as clamped.
        m_gauge->setProgress(50);
        m_gauge->setProgress(value);
        QCOMPARE(m_gauge->Progress(), shown);
        QCOMPARE(m_gauge->value(), shown);
    }

    void startsEmptyAndGreen() {
        QCOMPARE(m_gauge->Progress(), 0);
        QCOMPARE(m_gauge->ForeColor(), green);
        QCOMPARE(m_gauge->minimum(), 0);
        QCOMPARE(m_gauge->maximum(), 100);
    }

    void repaintsOnlyOnChange() {
        m_gauge->setProgress(40);
        m_gauge->show();
        QVERIFY(QTest::qWaitForWindowExposed(&*m_gauge));
        // Paints still due from showing the window are dealt with before the counting starts.
        QCoreApplication::processEvents();
        PaintCounter paints(*m_gauge);

        m_gauge->setProgress(40);
        m_gauge->setProgress(140 - 100);
        // Green is the colour a new gauge has, so this is no change either.
        m_gauge->setForeColor(green);
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, 0);

        m_gauge->setProgress(41);
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, 1);

        m_gauge->setForeColor(red);
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, 2);

        // Both calls come before events are processed and together may cause one paint only.
        m_gauge->setProgress(100);
        m_gauge->setProgress(250); // shown as 100 already
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, 3);
    }

  private:
    std::optional<TGauge> m_gauge;
};

QTEST_MAIN(GaugeTest)
#include "GaugeTest.moc"
