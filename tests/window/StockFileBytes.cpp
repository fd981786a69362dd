/*
 * Reads, writes and blocks "daten.dat" by its relative name, so each call acts on the working
 * directory current at that moment.
 */
#include "StockFileBytes.h"

#include "StockRecords.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace {

const QString stockFileName = QStringLiteral("daten.dat");

} // namespace

QByteArray stockBytes(std::initializer_list<double> records) {
    const std::vector<unsigned char> bytes = encodeRecords(records);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

void writeStockFile(const QByteArray& bytes) {
    QFile file(stockFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the stock file");
}

// A file that cannot be opened gives the marker text, which keeps it distinct from an empty file.
QByteArray readStockFile() {
    QFile file(stockFileName);
    if (!file.open(QIODevice::ReadOnly))
        return noStockFile;
    return file.readAll();
}

void blockStockFile() {
    // mkdir fails while a file has the name; the old contents are lost, and unblockStockFile()
    // does not bring them back.
    QFile::remove(stockFileName);
    if (!QDir().mkdir(stockFileName))
        qFatal("cannot put a directory in place of the stock file");
}

void unblockStockFile() {
    if (!QDir().rmdir(stockFileName))
        qFatal("cannot remove the directory in place of the stock file");
}
