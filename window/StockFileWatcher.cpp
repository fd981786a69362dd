#include "StockFileWatcher.h"

#include "StockFile.h"

namespace {

// Long enough for a save's temporary file, rename and flush to pass as one change; short
// enough that the other window shows the new count well within a second.
constexpr int settleMs = 50;

} // namespace

StockFileWatcher::StockFileWatcher(QObject* parent) : QObject(parent) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &StockFileWatcher::stockFileMayHaveChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &StockFileWatcher::noteChange);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &StockFileWatcher::noteChange);
    m_watcher.addPath(QStringLiteral("."));
    watchTheFileUnderTheName();
}

void StockFileWatcher::noteChange() {
    watchTheFileUnderTheName();
    m_settle.start();
}

// A watch follows the file, not the name: once another file is renamed over the name, the new
// one must be watched.
void StockFileWatcher::watchTheFileUnderTheName() {
    const QString name = QString::fromLatin1(stockFileName);
    m_watcher.removePath(name);
    m_watcher.addPath(name);
}
