#include "StockFileBytes.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

namespace {

const QString stockFileName = QStringLiteral("daten.dat");

} // namespace

QByteArray stockBytes(std::initializer_list<double> records) {
    QByteArray bytes;
    for (const double record : records) {
        char le[8];
        qToLittleEndian(record, le);
        bytes.append(le, sizeof le);
    }
    return bytes;
}

void writeStockFile(const QByteArray& bytes) {
    QFile file(stockFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the stock file");
}

QByteArray readStockFile() {
    QFile file(stockFileName);
    if (!file.open(QIODevice::ReadOnly))
        return "<no stock file>";
    return file.readAll();
}

void blockStockFile() {
    QFile::remove(stockFileName);
    if (!QDir().mkdir(stockFileName))
        qFatal("cannot put a directory in place of the stock file");
}

void unblockStockFile() {
    if (!QDir().rmdir(stockFileName))
        qFatal("cannot remove the directory in place of the stock file");
}
