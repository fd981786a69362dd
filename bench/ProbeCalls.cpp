#include "ProbeCalls.h"

#include "JpegPicture.h"
#include "StockState.h"

TimedCall decodeJpegTime;
TimedCall loadStockTime;

// The names are the functions' symbols as the linker sees them, with the --wrap prefixes;
// bench/CMakeLists.txt passes the matching --wrap options.
std::optional<QImage>
realDecodeJpeg(const QByteArray& jpegData) asm("__real__Z10decodeJpegRK10QByteArray");
std::optional<QImage>
wrappedDecodeJpeg(const QByteArray& jpegData) asm("__wrap__Z10decodeJpegRK10QByteArray");
void realLoadStock(StockState& state) asm("__real__Z9LoadStockR10StockState");
void wrappedLoadStock(StockState& state) asm("__wrap__Z9LoadStockR10StockState");

std::optional<QImage> wrappedDecodeJpeg(const QByteArray& jpegData) {
    return timed(decodeJpegTime, [&] { return realDecodeJpeg(jpegData); });
}

void wrappedLoadStock(StockState& state) {
    timed(loadStockTime, [&] { realLoadStock(state); });
}
