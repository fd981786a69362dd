#include "StockFileBytes.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

namespace {

const QString stockFileName = QStringLiteral("daten.dat");

} // namespace

QByteArray StockBytes(std::initializer_list<double> records) {
    QByteArray bytes;
    for (const double record : records) {
        char le[8];
        qToLittleEndian(record, le);
        bytes.append(le, sizeof le);
    }
    return bytes;
}

void WriteStockFile(const QByteArray& bytes) {
    QFile file(stockFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the stock file");
}

QByteArray ReadStockFile() {
    QFile file(stockFileName);
    if (!file.open(QIODevice::ReadOnly))
        return "<no stock file>";
    return file.readAll();
}

void BlockStockFile() {
    QFile::remove(stockFileName);
    if (!QDir().mkdir(stockFileName))
        qFatal("cannot put a directory in place of the stock file");
}

void UnblockStockFile() {
    if (!QDir().rmdir(stockFileName))
        qFatal("cannot remove the directory in place of the stock file");
}
