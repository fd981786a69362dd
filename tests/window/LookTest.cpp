/*
 * Checks by pixels that the form's count, its gauge and its "Info" button stay readable under
 * different styles and palettes. A test first puts a style in force with useStyle(), or keeps the
 * desktop's, and then opens a new form, which takes its look from the application. Parts of the
 * form are grabbed as images, and the helpers below either work out a contrast ratio from the
 * colours or compare two pictures to find what was drawn in only one of them. The form lives in
 * m_form until the next one is opened or cleanup() runs.
 */
#include "FormUnderTest.h"
#include "GaugePixels.h"
#include "TGauge.h"
#include "TemporaryWorkingDirectory.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

// Relative luminance and contrast ratio as the WCAG define them.
double luminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21, two equal colours give 1, and the added 0.05 keeps the divisor
    // above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The label's background is its most frequent colour; its ink is the pixel that stands out
// most against that, the core of a letter stroke rather than an antialiased edge.
double textContrast(const QImage& picture) {
    // In this format every pixel reads as opaque, so equal colours share one key in the map.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // The picture must have at least one pixel: for an empty map max_element returns end(), which
    // has no colour to read.
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    // A ratio of 1 is what the background has against itself, so a picture of one colour gives 1.
    double best = 1;
    for (const auto& [colour, count] : counts)
        best = std::max(best, contrastRatio(QColor(colour), QColor(background)));
    return best;
}

// Columns in which two pictures of the same size differ: the ink of whatever was drawn in one
// of them only.
int inkWidth(const QImage& with, const QImage& without) {
    // Both start beyond the opposite edge, so the first differing pixel sets them both, and a
    // right of -1 means that none was found.
    int left = with.width();
    int right = -1;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Both end columns count: ink from column 3 to column 7 is 5 wide.
    return right < 0 ? 0 : right - left + 1;
}

// The points at which two pictures of the same size differ.
QList<QPoint> differingPoints(const QImage& a, const QImage& b) {
    // Points are gathered row by row from the top, so two lists of the same points are also equal
    // as lists.
    QList<QPoint> points;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                points.append(QPoint(x, y));
    return points;
}

QRect boundingRect(const QList<QPoint>& points) {
    // Uniting a null rectangle with another gives the other, so the first point sets the start.
    // Without points the result stays null and has a width of 0.
    QRect rect;
    for (const QPoint& point : points)
        rect |= QRect(point, QSize(1, 1));
    return rect;
}

// Where a button shows that it has the keyboard focus: it drawn with the focus, against it drawn
// with the focus on the other button of its window.
QList<QPoint> focusPoints(QPushButton& button, QPushButton& other) {
    // The focus is first moved away, as the button may have it already. The Tab reason makes it a
    // keyboard focus, since a style may draw its frame for that alone. The window must be active,
    // or neither button gets the focus.
    other.setFocus(Qt::TabFocusReason);
    const QImage without = button.grab().toImage();
    button.setFocus(Qt::TabFocusReason);
    const QImage with = button.grab().toImage();
    // The focus ends on the other button, so each call leaves the window in the same state.
    other.setFocus(Qt::TabFocusReason);
    return differingPoints(with, without);
}

// Near-white text on a dark grey window, a contrast of almost 12:1. As the text is the lighter of
// the two, expectReadablePercentage() takes this for a dark scheme.
QPalette darkKdePalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(49, 54, 59));
    palette.setColor(QPalette::WindowText, QColor(252, 252, 252));
    palette.setColor(QPalette::Base, QColor(35, 38, 41));
    palette.setColor(QPalette::Text, QColor(252, 252, 252));
    palette.setColor(QPalette::Button, QColor(49, 54, 59));
    palette.setColor(QPalette::ButtonText, QColor(252, 252, 252));
    return palette;
}

// Makes a style the application's, with its own colours or with the given ones.
bool useStyle(const QString& name, const std::optional<QPalette>& palette = std::nullopt) {
    QStyle* style = QStyleFactory::create(name);
    // The factory returns null for a style that is not installed; the callers turn the false into
    // a failure.
    if (!style)
        return false;
    QApplication::setStyle(style);
    // The application owns the style from here on. The palette is set on every call, because a
    // dark one from an earlier data row would otherwise stay in force.
    QApplication::setPalette(palette ? *palette : style->standardPalette());
    return true;
}

} // namespace

class LookTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { m_workingDirectory.emplace(); }
    // The form goes first, while the working directory it was opened in still exists.
    void cleanup() {
        m_form.reset();
        m_workingDirectory.reset();
    }

    void countIsReadableUnderEveryScheme_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("darkPalette");
        QTest::newRow("Fusion, dark palette") << "Fusion" << true;
        QTest::newRow("Adwaita-Dark") << "Adwaita-Dark" << false;
        QTest::newRow("Adwaita") << "Adwaita" << false;
        QTest::newRow("Fusion") << "Fusion" << false;
    }
    void countIsReadableUnderEveryScheme() {
        QFETCH(QString, style);
        QFETCH(bool, darkPalette);
        QVERIFY2(useStyle(style, darkPalette ? std::optional(darkKdePalette()) : std::nullopt),
                 qPrintable("the style " + style + " is not installed"));
        expectReadableCount();
    }

    // Run on X with the GTK platform theme and GTK's dark Adwaita: the colours come from GTK.
    void countIsReadableUnderTheDesktopTheme() {
        // Light text is taken as the sign of a dark theme. useStyle() is not called here, since it
        // would replace the desktop's colours with the style's own.
        QVERIFY2(luminance(QApplication::palette().color(QPalette::WindowText)) > 0.5,
                 "the desktop theme in force is not a dark one");
        expectReadableCount();
    }

    // The bar's percentage stands out on both parts of the bar whatever the scheme.
    void percentageIsReadableUnderEveryScheme_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("darkPalette");
        addBarColumns();
        const std::pair<const char*, bool> schemes[] = {{"Fusion, dark palette", true},
                                                        {"Adwaita-Dark", false},
                                                        {"Adwaita", false},
                                                        {"Fusion", false}};
        // Four schemes with six bar states each make 24 rows. The style's name is the part before
        // the comma, so "Fusion, dark palette" gives "Fusion", while the flag beside it picks the
        // palette.
        for (const auto& [scheme, dark] : schemes)
            for (const BarState& state : barStates())
                QTest::addRow("%s, %d%% %s", scheme, state.progress,
                              qPrintable(state.colour.name()))
                    << QString::fromLatin1(scheme).section(u',', 0, 0) << dark << state.progress
                    << state.colour << state.textOverWhite << state.textOverFill;
    }
    void percentageIsReadableUnderEveryScheme() {
        QFETCH(QString, style);
        QFETCH(bool, darkPalette);
        QVERIFY2(useStyle(style, darkPalette ? std::optional(darkKdePalette()) : std::nullopt),
                 qPrintable("the style " + style + " is not installed"));
        expectReadablePercentage();
    }

    // Run on X with the GTK platform theme and GTK's dark Adwaita.
    void percentageIsReadableUnderTheDesktopTheme_data() {
        // expectReadablePercentage() fetches these columns itself, so each test that calls it
        // needs them in its data.
        addBarColumns();
        for (const BarState& state : barStates())
            QTest::addRow("%d%% %s", state.progress, qPrintable(state.colour.name()))
                << state.progress << state.colour << state.textOverWhite << state.textOverFill;
    }
    void percentageIsReadableUnderTheDesktopTheme() {
        QVERIFY2(luminance(QApplication::palette().color(QPalette::WindowText)) > 0.5,
                 "the desktop theme in force is not a dark one");
        expectReadablePercentage();
    }

    void infoCaptionIsWholeUnderEveryStyle_data() {
        QTest::addColumn<QString>("style");
        QTest::newRow("Adwaita") << "Adwaita";
        QTest::newRow("Adwaita-Dark") << "Adwaita-Dark";
        QTest::newRow("Windows") << "Windows";
    }
    void infoCaptionIsWholeUnderEveryStyle() {
        QFETCH(QString, style);
        QVERIFY(useStyle(QStringLiteral("Fusion")));
        // The caption's width under Fusion is the measure for the other styles, where a caption
        // cut off at the sides would come out narrower. The lower bound of 10 matters because two
        // captions that were not drawn at all would also be equal, at 0.
        const int fusionWidth = infoInkWidth();
        QVERIFY2(fusionWidth > 10, qPrintable(QString::number(fusionWidth)));

        QVERIFY2(useStyle(style), qPrintable("the style " + style + " is not installed"));
        QCOMPARE(infoInkWidth(), fusionWidth);
        // The button must keep its size, so the caption may not become whole by making the button
        // larger.
        QCOMPARE(m_form->findChild<QPushButton*>("Button3")->size(), QSize(25, 25));
    }

    void infoFocusFrameLeavesTheCaptionClear_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("styleKeepsItsFrame");
        QTest::newRow("Adwaita") << "Adwaita" << false;
        QTest::newRow("Adwaita-Dark") << "Adwaita-Dark" << false;
        QTest::newRow("Fusion") << "Fusion" << true;
        QTest::newRow("Windows") << "Windows" << true;
    }
    void infoFocusFrameLeavesTheCaptionClear() {
        QFETCH(QString, style);
        QFETCH(bool, styleKeepsItsFrame);
        QVERIFY2(useStyle(style), qPrintable("the style " + style + " is not installed"));
        openForm();
        // Only a widget in the active window gets the keyboard focus, which focusPoints() relies
        // on.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        auto& info = *m_form->findChild<QPushButton*>("Button3");
        auto& other = *m_form->findChild<QPushButton*>("Button1");

        // Both pictures are taken before focusPoints() moves the focus, so they differ by the
        // caption and not by a focus frame.
        const QImage withCaption = info.grab().toImage();
        const QString caption = info.text();
        info.setText(QString());
        const QImage withoutCaption = info.grab().toImage();
        // The frame on the button without a caption is kept for the comparison with the plain
        // style below.
        const QList<QPoint> bareFrame = focusPoints(info, other);
        info.setText(caption);
        const QRect ink = boundingRect(differingPoints(withCaption, withoutCaption));
        QVERIFY2(ink.width() > 10, qPrintable(QString::number(ink.width())));

        const QList<QPoint> frame = focusPoints(info, other);
        QVERIFY2(!frame.isEmpty(), "the focus does not show on \"Info\"");
        if (styleKeepsItsFrame) {
            // The style's own frame, point for point as on the same button in the plain style.
            QStyle* tight = info.style();
            info.setText(QString());
            // Without a style of its own the button uses the application's, which draws the frame
            // to compare with.
            info.setStyle(nullptr);
            const QList<QPoint> plainFrame = focusPoints(info, other);
            // Style and caption are put back before the comparison, because QCOMPARE leaves the
            // test when it fails. The button does not own its style, so the pointer is still valid
            // here.
            info.setStyle(tight);
            info.setText(caption);
            QCOMPARE(bareFrame, plainFrame);
            return;
        }
        // The caption counts as one rectangle, so a frame running through the gaps between its
        // letters fails too.
        for (const QPoint& point : frame)
            QVERIFY2(!ink.contains(point),
                     qPrintable(QStringLiteral("the focus frame crosses the caption (%1 to %2) at "
                                               "%3, %4")
                                    .arg(ink.left())
                                    .arg(ink.right())
                                    .arg(point.x())
                                    .arg(point.y())));
    }

  private:
    // The style must be in force before this call. A form from an earlier call is replaced, so
    // pointers to its widgets are no longer valid afterwards.
    void openForm() {
        m_form = std::make_unique<FormUnderTest>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void expectReadableCount() {
        openForm();
        const auto* label = m_form->findChild<QLabel*>("Label2");
        // The form is grabbed and not the label alone, so that the picture has the background on
        // which the label really appears.
        const double contrast = textContrast(m_form->grab(label->geometry()).toImage());
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("contrast %1:1").arg(contrast)));
    }

    // The bar as the stock puts it: its text over the white part alone, across both parts, and
    // over the fill alone, in each of its colours.
    struct BarState {
        int progress;
        QColor colour;
        bool textOverWhite;
        bool textOverFill;
    };
    static QList<BarState> barStates() {
        // At 25 the fill ends before the text begins, at 50 it ends within the text, and at 95 it
        // has passed it. The flags say in which parts text must be found, and equally where none
        // may be.
        return {{0, green, true, false}, {25, red, true, false},   {50, yellow, true, true},
                {50, green, true, true}, {95, green, false, true}, {100, red, false, true}};
    }

    static void addBarColumns() {
        QTest::addColumn<int>("progress");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("textOverWhite");
        QTest::addColumn<bool>("textOverFill");
    }

    void expectReadablePercentage() {
        QFETCH(int, progress);
        QFETCH(QColor, colour);
        QFETCH(bool, textOverWhite);
        QFETCH(bool, textOverFill);
        openForm();
        auto* gauge = m_form->findChild<TGauge*>("Gauge1");
        // Colour and progress are set on the gauge directly, so any state can be shown without a
        // matching stock.
        gauge->setForeColor(colour);
        gauge->setProgress(progress);
        const QImage picture = gauge->grab().toImage();
        const GaugePixels pixels = measureGauge(picture, colour);
        QVERIFY(pixels.frameIsBlack);
        // Black on the white part; on the fill, its inverse under a light scheme, and under a dark
        // one whatever stands out at least 4.5:1.
        QCOMPARE(pixels.textPixelsOverWhite > 0, textOverWhite);
        // Ink of any colour is counted here, because under a dark scheme the text over the fill
        // need not be its inverse.
        QCOMPARE(pixels.inkPixelsOverFill > 0, textOverFill);
        // The flag also keeps an empty area from textContrast(): at 0 the fill has no width, and
        // at 100 the white part below has none.
        if (textOverFill) {
            const QPalette& scheme = m_form->palette();
            // A scheme counts as dark when its text is lighter than its window, whatever the style
            // is called.
            const bool darkScheme = luminance(scheme.color(QPalette::WindowText)) >
                                    luminance(scheme.color(QPalette::Window));
            // Starting at 1, 1 and taking 2 off the height leaves out the black frame, which would
            // otherwise count as ink.
            const QRect fill(1, 1, pixels.fillWidth, picture.height() - 2);
            const double contrast = textContrast(picture.copy(fill));
            // Under a light scheme every ink pixel over the fill must be its exact inverse, so a
            // single blended edge pixel would fail.
            if (darkScheme)
                QVERIFY2(contrast >= 4.5,
                         qPrintable(QStringLiteral("contrast %1:1").arg(contrast)));
            else
                QCOMPARE(pixels.textPixelsOverFill, pixels.inkPixelsOverFill);
        }
        if (textOverWhite) {
            // This part begins where the fill ends. In a bar 281 wide with a fill of 139, the fill
            // covers columns 1 to 139 and the white part the 140 columns from 140 to 279.
            const QRect white(1 + pixels.fillWidth, 1, picture.width() - 2 - pixels.fillWidth,
                              picture.height() - 2);
            const double contrast = textContrast(picture.copy(white));
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("contrast %1:1").arg(contrast)));
        }
    }

    // The caption's width as drawn on the real button: the button drawn with and without it.
    int infoInkWidth() {
        // A new form is opened on each call, so the button is built under the style now in force.
        openForm();
        auto* button = m_form->findChild<QPushButton*>("Button3");
        const QImage with = m_form->grab(button->geometry()).toImage();
        const QString caption = button->text();
        button->setText(QString());
        const QImage without = m_form->grab(button->geometry()).toImage();
        // The caption is put back, so the caller finds the button as it was opened.
        button->setText(caption);
        return inkWidth(with, without);
    }

    std::optional<TemporaryWorkingDirectory> m_workingDirectory;
    // Members are destroyed in reverse order, so the form would go before the directory even
    // without cleanup().
    std::unique_ptr<TForm1> m_form;
};

QTEST_MAIN(LookTest)
#include "LookTest.moc"
