#pragma once

#include <QByteArray>

#include <initializer_list>

// The stock file's bytes for the given records, little-endian doubles.
QByteArray stockBytes(std::initializer_list<double> records);
void writeStockFile(const QByteArray& bytes);
QByteArray readStockFile();
// Puts a directory where the stock file belongs, so that every access to it fails.
void blockStockFile();
void unblockStockFile();
