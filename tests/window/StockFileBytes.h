#pragma once

#include <QByteArray>

#include <initializer_list>

// The stock file's bytes for the given records, little-endian doubles.
QByteArray StockBytes(std::initializer_list<double> records);
void WriteStockFile(const QByteArray& bytes);
QByteArray ReadStockFile();
// Puts a directory where the stock file belongs, so that every access to it fails.
void BlockStockFile();
void UnblockStockFile();
