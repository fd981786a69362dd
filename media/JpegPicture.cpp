#include "JpegPicture.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <QtEndian>

namespace {

// libjpeg-turbo writes the pixels straight in the byte order of QImage::Format_RGB32, with the
// unused byte set to 0xff, so that the window can take the picture over without converting it.
constexpr J_COLOR_SPACE rgb32Layout = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// libjpeg reports errors through callbacks that must not return. We leave
// libjpeg's C frames with longjmp back to the phase that called it; no C++
// exception may pass through them. The functions that call setjmp below hold
// only plain pointers and integers, so the jump skips no destructor.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jumpBuffer;
};

[[noreturn]] void leaveDecoder(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(errors->jumpBuffer, 1);
}

// A negative level is a warning, e.g. a stream that ends early: libjpeg would
// go on and fill the rest with grey, but a damaged picture counts as none.
// Levels 0 and above are trace messages.
void failOnWarning(j_common_ptr info, int level) {
    if (level < 0)
        leaveDecoder(info);
}

void discardMessage(j_common_ptr) {}

bool readHeader(jpeg_decompress_struct* decoder, ErrorManager* errors, const unsigned char* data,
                unsigned long size) {
    if (setjmp(errors->jumpBuffer) != 0)
        return false;
    jpeg_create_decompress(decoder);
    jpeg_mem_src(decoder, data, size);
    jpeg_read_header(decoder, TRUE);
    switch (decoder->jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_RGB:
    case JCS_YCbCr:
        decoder->out_color_space = rgb32Layout;
        break;
    default:
        // CMYK and YCCK come from print workflows; the window never needs them.
        return false;
    }
    jpeg_calc_output_dimensions(decoder);
    return decoder->output_components == 4;
}

bool readPixels(jpeg_decompress_struct* decoder, ErrorManager* errors, unsigned char* firstRow,
                std::ptrdiff_t bytesPerRow) {
    if (setjmp(errors->jumpBuffer) != 0)
        return false;
    jpeg_start_decompress(decoder);
    while (decoder->output_scanline < decoder->output_height) {
        JSAMPROW row = firstRow + bytesPerRow * decoder->output_scanline;
        jpeg_read_scanlines(decoder, &row, 1);
    }
    jpeg_finish_decompress(decoder);
    return true;
}

class DecoderGuard {
  public:
    explicit DecoderGuard(jpeg_decompress_struct* decoder) : m_decoder(decoder) {}
    ~DecoderGuard() { jpeg_destroy_decompress(m_decoder); }
    DecoderGuard(const DecoderGuard&) = delete;
    DecoderGuard& operator=(const DecoderGuard&) = delete;

  private:
    jpeg_decompress_struct* m_decoder;
};

} // namespace

std::optional<QImage> decodeJpeg(const QByteArray& jpegData) {
    jpeg_decompress_struct decoder{};
    ErrorManager errors{};
    decoder.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = leaveDecoder;
    errors.pub.emit_message = failOnWarning;
    errors.pub.output_message = discardMessage;
    // Safe even if jpeg_create_decompress never ran or failed half-way.
    DecoderGuard guard(&decoder);

    const auto* data = reinterpret_cast<const unsigned char*>(jpegData.constData());
    if (!readHeader(&decoder, &errors, data, static_cast<unsigned long>(jpegData.size())))
        return std::nullopt;

    QImage image(static_cast<int>(decoder.output_width), static_cast<int>(decoder.output_height),
                 QImage::Format_RGB32);
    if (image.isNull()) // too large to allocate
        return std::nullopt;
    if (!readPixels(&decoder, &errors, image.bits(), image.bytesPerLine()))
        return std::nullopt;
    return image;
}
