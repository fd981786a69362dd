/*
 * Checks decodeJpeg from both sides: which streams yield a picture and what its pixels look like,
 * and which yield an empty optional. The input is the program's own background picture or a small
 * fixture, and a file that cannot be opened reads as an empty array, so several tests first assert
 * that bytes arrived. Damaged streams are rows of a parameterized test, each holding a function
 * that cuts the good background or supplies other bytes. The last test puts a failing call between
 * two good ones and compares the pictures.
 */
#include "JpegPicture.h"

#include "RowName.h"

#include <QColor>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray backgroundJpeg() {
    return readFile(QStringLiteral(RESOURCES_DIR "/background.jpg"));
}

QByteArray fixtureFile(const char* name) {
    return readFile(QStringLiteral(MEDIA_FIXTURE_DIR "/") + QString::fromLatin1(name));
}

// JPEG is lossy, so white is taken as 245 or more in each channel rather than exactly 255; (250,
// 244, 250) already fails.
bool isNearWhite(QRgb pixel) {
    return qRed(pixel) >= 245 && qGreen(pixel) >= 245 && qBlue(pixel) >= 245;
}

TEST(DecodeJpegTest, BackgroundIsAPaleEmblemOnWhite) {
    const QByteArray jpeg = backgroundJpeg();
    ASSERT_FALSE(jpeg.isEmpty());

    const std::optional<QImage> image = decodeJpeg(jpeg);

    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(300, 300));
    for (const QPoint corner : {QPoint(0, 0), QPoint(299, 0), QPoint(0, 299), QPoint(299, 299)})
        EXPECT_TRUE(isNearWhite(image->pixel(corner))) << corner.x() << "," << corner.y();
    // The emblem is there, yet pale enough for black text on it.
    int darkest = 255;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            darkest = std::min(darkest, qGray(image->pixel(x, y)));
    // A blank white picture would leave the darkest grey near 255 and fail here; a single black
    // pixel would give 0 and fail the next line.
    EXPECT_LT(darkest, 230);
    EXPECT_GT(darkest, 150);
}

TEST(DecodeJpegTest, BackgroundIsABaselineStreamOfAboutTenKilobytes) {
    const QByteArray jpeg = backgroundJpeg();

    EXPECT_GT(jpeg.size(), 8 * 1024);
    EXPECT_LT(jpeg.size(), 12 * 1024);
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF\xE0")); // SOI, then the JFIF APP0 segment
    // Offset 6 skips the start marker, the APP0 marker and the segment length, two bytes each. The
    // explicit size 5 takes in the zero byte that ends the identifier.
    EXPECT_EQ(jpeg.mid(6, 5), QByteArray("JFIF", 5));
    EXPECT_TRUE(jpeg.contains("\xFF\xC0"));  // baseline frame
    EXPECT_FALSE(jpeg.contains("\xFF\xC2")); // no progressive frame
}

struct DamagedCase {
    const char* name;
    // A plain function pointer, so the rows' lambdas cannot capture; what they need of the good
    // picture comes in as the argument.
    QByteArray (*make)(const QByteArray& background);
};

void PrintTo(const DamagedCase& row, std::ostream* out) {
    *out << row.name;
}

class DamagedJpegTest : public testing::TestWithParam<DamagedCase> {};

// Several of these make libjpeg only warn and fill the missing part with grey;
// a half-grey picture must not reach the window.
TEST_P(DamagedJpegTest, GivesNoPicture) {
    const QByteArray background = backgroundJpeg();
    // An empty background would leave the cut rows empty too, and they would pass without testing
    // a cut.
    ASSERT_FALSE(background.isEmpty());

    EXPECT_FALSE(decodeJpeg(GetParam().make(background)).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DamagedJpegTest,
    testing::Values(
        DamagedCase{"CutInTheMiddle", [](const QByteArray& b) { return b.left(b.size() / 2); }},
        DamagedCase{"CutInTheHeader", [](const QByteArray& b) { return b.left(100); }},
        DamagedCase{"EndMarkerMissing", [](const QByteArray& b) { return b.chopped(2); }},
        DamagedCase{"Empty", [](const QByteArray&) { return QByteArray(); }},
        DamagedCase{"StartMarkerOnly", [](const QByteArray&) { return QByteArray("\xFF\xD8"); }},
        DamagedCase{"Text", [](const QByteArray&) { return QByteArray("Noch 20 Flaschen"); }},
        DamagedCase{"PngPicture",
                    [](const QByteArray&) {
                        return readFile(QStringLiteral(RESOURCES_DIR "/icons/flaschomat-32.png"));
                    }},
        DamagedCase{"GarbageAfterStartMarker",
                    [](const QByteArray&) {
                        QByteArray bytes("\xFF\xD8");
                        // The same bytes on each run: the remainder stays within 0 to 250, so no
                        // 0xFF, and thus no further marker, follows the start marker. For i = 1 it
                        // is 138.
                        for (int i = 0; i < 4096; ++i)
                            bytes += static_cast<char>((i * 7919) % 251);
                        return bytes;
                    }}),
    RowName());

TEST(DecodeJpegTest, GrayscaleBecomesGreyRgb) {
    const QByteArray jpeg = fixtureFile("gray-16x8.jpg");
    ASSERT_FALSE(jpeg.isEmpty());

    const std::optional<QImage> image = decodeJpeg(jpeg);

    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(16, 8));
    // The fixture runs from black at the top to white at the bottom.
    EXPECT_LT(qGray(image->pixel(8, 0)), 40);
    // Both ends get the same 40 levels of slack for compression loss; an inverted or upside-down
    // picture fails.
    EXPECT_GT(qGray(image->pixel(8, 7)), 215);
    for (int y = 0; y < 8; ++y) {
        const QRgb pixel = image->pixel(3, y);
        EXPECT_EQ(qRed(pixel), qGreen(pixel));
        EXPECT_EQ(qGreen(pixel), qBlue(pixel));
    }
}

TEST(DecodeJpegTest, CmykIsTurnedDown) {
    const QByteArray jpeg = fixtureFile("cmyk-16x8.jpg");
    // A missing fixture would also give no picture, so the bytes must be there for the refusal to
    // mean anything.
    ASSERT_FALSE(jpeg.isEmpty());

    EXPECT_FALSE(decodeJpeg(jpeg).has_value());
}

TEST(DecodeJpegTest, SameBytesGiveTheSamePictureAgain) {
    // The decoder keeps no state between calls, failed ones included.
    const QByteArray jpeg = backgroundJpeg();
    const std::optional<QImage> first = decodeJpeg(jpeg);
    EXPECT_FALSE(decodeJpeg(jpeg.left(jpeg.size() / 3)).has_value());
    const std::optional<QImage> second = decodeJpeg(jpeg);

    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*first, *second);
}

} // namespace
