#include "ProbeCalls.h"

#include "JpegPicture.h"
#include "StockState.h"

TimedCall DecodeJpegTime;
TimedCall LoadStockTime;

// The names are the functions' symbols as the linker sees them, with the --wrap prefixes;
// bench/CMakeLists.txt passes the matching --wrap options.
std::optional<QImage>
RealDecodeJpeg(const QByteArray& jpegData) asm("__real__Z10DecodeJpegRK10QByteArray");
std::optional<QImage>
WrappedDecodeJpeg(const QByteArray& jpegData) asm("__wrap__Z10DecodeJpegRK10QByteArray");
void RealLoadStock(StockState& state) asm("__real__Z9LoadStockR10StockState");
void WrappedLoadStock(StockState& state) asm("__wrap__Z9LoadStockR10StockState");

std::optional<QImage> WrappedDecodeJpeg(const QByteArray& jpegData) {
    return Timed(DecodeJpegTime, [&] { return RealDecodeJpeg(jpegData); });
}

void WrappedLoadStock(StockState& state) {
    Timed(LoadStockTime, [&] { RealLoadStock(state); });
}
