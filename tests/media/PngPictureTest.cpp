#include "media/PngPicture.h"

#include "RowName.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace {

const QString background = QStringLiteral(RESOURCES_DIR "/background.png");

bool isNearWhite(QRgb pixel) {
    return qRed(pixel) >= 245 && qGreen(pixel) >= 245 && qBlue(pixel) >= 245;
}

int largestChannelStep(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

TEST(PngPictureTest, BackgroundIsAPaleEmblemOnWhite) {
    const QImage image = readPngPicture(background);

    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(300, 300));
    EXPECT_FALSE(image.hasAlphaChannel());
    for (const QPoint corner : {QPoint(0, 0), QPoint(299, 0), QPoint(0, 299), QPoint(299, 299)})
        EXPECT_TRUE(isNearWhite(image.pixel(corner))) << corner.x() << "," << corner.y();
    // The emblem is there, yet pale enough for black text on it.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    EXPECT_LT(darkest, 230);
    EXPECT_GT(darkest, 150);
}

// The faint glow from the emblem out to the corners spans only a few levels; a palette that
// dropped some of them, or dithering, would show as steps of several levels.
TEST(PngPictureTest, GlowRunsWithoutBands) {
    const QImage image = readPngPicture(background);
    ASSERT_FALSE(image.isNull());

    // The diagonal from the top left corner to just before the ring of dots.
    constexpr int glowEnd = 45;
    for (int i = 0; i < glowEnd; ++i)
        EXPECT_LE(largestChannelStep(image.pixel(i, i), image.pixel(i + 1, i + 1)), 1) << i;
    EXPECT_NE(image.pixel(0, 0), image.pixel(glowEnd, glowEnd));
}

// Each picture that comes with the program, pixel for pixel as Qt's own reader gives it: no
// colour of the palette shifted, no transparency lost or made up.
TEST(PngPictureTest, SamePixelsAsQtsReader) {
    for (const char* name :
         {"background.png", "icons/flaschomat-32.png", "icons/flaschomat-48.png"}) {
        const QString path = QStringLiteral(RESOURCES_DIR "/") + QString::fromLatin1(name);
        const QImage ours = readPngPicture(path);
        const QImage qts(path);
        ASSERT_FALSE(qts.isNull()) << name;
        ASSERT_EQ(ours.size(), qts.size()) << name;
        EXPECT_EQ(ours.hasAlphaChannel(), qts.hasAlphaChannel()) << name;
        const QImage expected = qts.convertToFormat(ours.format());
        const auto lineBytes = static_cast<std::size_t>(ours.width()) * 4;
        for (int y = 0; y < ours.height(); ++y)
            EXPECT_EQ(std::memcmp(ours.constScanLine(y), expected.constScanLine(y), lineBytes), 0)
                << name << ", line " << y;
    }
}

struct UnreadableCase {
    const char* name;
    QByteArray (*bytes)();
};

void PrintTo(const UnreadableCase& row, std::ostream* out) {
    *out << row.name;
}

class UnreadablePictureTest : public testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadablePictureTest, GivesAnEmptyImage) {
    const QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("picture.png"));
    const QByteArray bytes = GetParam().bytes();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    EXPECT_TRUE(readPngPicture(path).isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadablePictureTest,
    testing::Values(UnreadableCase{"Empty", [] { return QByteArray(); }},
                    UnreadableCase{"Text", [] { return QByteArray("Noch 20 Flaschen"); }},
                    // Another format Qt knows is not asked about, whatever the file holds.
                    UnreadableCase{"BmpPicture",
                                   [] {
                                       QByteArray bytes;
                                       QBuffer buffer(&bytes);
                                       buffer.open(QIODevice::WriteOnly);
                                       QImage picture(4, 4, QImage::Format_RGB32);
                                       picture.fill(Qt::white);
                                       picture.save(&buffer, "BMP");
                                       return bytes;
                                   }}),
    RowName());

TEST(PngPictureTest, MissingFileGivesAnEmptyImage) {
    EXPECT_TRUE(readPngPicture(QStringLiteral(RESOURCES_DIR "/no-such-picture.png")).isNull());
}

} // namespace
