#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

// Makes a fresh temporary directory the working directory, and restores the old one at the end.
class TemporaryWorkingDirectory {
  public:
    TemporaryWorkingDirectory();
    ~TemporaryWorkingDirectory();
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    QString path() const { return directory.path(); }

  private:
    QString previous;
    QTemporaryDir directory;
};

// The stock file's bytes for the given records, little-endian doubles.
QByteArray StockBytes(std::initializer_list<double> records);
void WriteStockFile(const QByteArray& bytes);
QByteArray ReadStockFile();
// Puts a directory where the stock file belongs, so that every access to it fails.
void BlockStockFile();
void UnblockStockFile();

inline const QColor green(0, 128, 0);
inline const QColor yellow(255, 255, 0);
inline const QColor red(255, 0, 0);

// How a picture of the bar looks along its first inner row and over its text.
struct GaugePixels {
    int fillWidth = 0; // pixels of the fill colour from the left inner edge
    bool frameIsBlack = false;
    int textPixelsOverWhite = 0; // black pixels in the white part
    int textPixelsOverFill = 0;  // pixels of the fill's inverse in the filled part
    int textCentreX = -1;        // middle of all text pixels, or -1 without text
};
GaugePixels MeasureGauge(const QImage& picture, const QColor& fill);
