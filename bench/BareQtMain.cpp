// The floors the toolkit sets: a 300 x 300 Qt Widgets window that quits after its first paint.
// Built twice: empty, and as the text floor with one label and one push button in the
// program's fonts, since any text brings in fontconfig, FreeType and HarfBuzz.
#include "FirstPaintQuit.h"
#include "WallClock.h"

#ifdef FLASCHOMAT_RASTER_WAYLAND
#include "start/rasterwayland/RasterWaylandBuffers.h"
#endif

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <cstdio>

#ifdef BENCH_TEXT_FLOOR
namespace {

QFont pixelFont(const char* family, int pixelSize, bool bold) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace
#endif

int main(int argc, char* argv[]) {
    const std::int64_t mainAtUs = wallClockMicroseconds();
#ifdef FLASCHOMAT_RASTER_WAYLAND
    preferRasterWaylandBuffers();
#endif
    QApplication application(argc, argv);
    const std::int64_t applicationAtUs = wallClockMicroseconds();

    QWidget window;
    window.setFixedSize(300, 300);
#ifdef BENCH_TEXT_FLOOR
    window.setFont(pixelFont("MS Sans Serif", 11, false));
    auto* label = new QLabel(QStringLiteral("Noch 20 Flaschen"), &window);
    label->setFont(pixelFont("Verdana", 21, true));
    label->move(56, 160);
    auto* button = new QPushButton(QStringLiteral("1 Kiste gekauft"), &window);
    button->setFont(pixelFont("MS Sans Serif", 11, true));
    button->setGeometry(72, 72, 153, 25);
#endif
    new FirstPaintQuit(window, [=](std::int64_t paintedAtUs) {
        std::printf("main_at_us=%lld painted_at_us=%lld application_us=%lld first_paint_us=%lld "
                    "qt_version=%s\n",
                    static_cast<long long>(mainAtUs), static_cast<long long>(paintedAtUs),
                    static_cast<long long>(applicationAtUs - mainAtUs),
                    static_cast<long long>(paintedAtUs - applicationAtUs), qVersion());
        std::fflush(stdout);
    });
    window.show();
    return QApplication::exec();
}
