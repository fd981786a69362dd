#pragma once

#include <QByteArray>

#include <initializer_list>

// The stock file's bytes for the given records, little-endian doubles.
QByteArray stockBytes(std::initializer_list<double> records);
void writeStockFile(const QByteArray& bytes);
// What readStockFile() gives when there is no stock file.
inline const QByteArray noStockFile = "<no stock file>";
QByteArray readStockFile();
// Puts a directory where the stock file belongs, so that every access to it fails.
void blockStockFile();
void unblockStockFile();
