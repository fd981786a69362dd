#include "StockFileWatcher.h"

#include "stock/StockFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>

namespace {

// Long enough for a save's temporary file, rename and flush to pass as one change; short
// enough that the other window shows the new count well within a second. Counted from the
// first change of a burst: a folder that changes all the time must not put the read off for
// ever.
constexpr int settleMs = 50;

// A file system stamps a change with a coarse clock (a tick of the kernel, two seconds on FAT):
// a second save within the same stamp as the first, of the same size, looks the same. A file
// changed this recently, or stamped in the future, is read again at the next change, whatever
// its stamps say. Whole seconds, so that no stamp a file may carry overflows the comparison.
constexpr time_t racyStampSeconds = 2;

bool stampedLately(const timespec& stamp, const timespec& now) {
    return stamp.tv_sec >= now.tv_sec - racyStampSeconds;
}

bool operator==(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool StockFileWatcher::FileStamp::operator==(const FileStamp& other) const {
    return error == other.error && device == other.device && inode == other.inode &&
           size == other.size && modified == other.modified && changed == other.changed;
}

StockFileWatcher::StockFileWatcher(QObject* parent) : QObject(parent) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &StockFileWatcher::settled);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &StockFileWatcher::noteChange);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &StockFileWatcher::noteChange);
    m_watcher.addPath(QStringLiteral("."));
    watchTheFileUnderTheName();
    m_lastSeen = trustworthy(stampOfTheFile());
}

void StockFileWatcher::noteChange() {
    watchTheFileUnderTheName();
    if (!m_settle.isActive())
        m_settle.start();
}

// Other files of the folder change it too; the stock is read only when the file under the name
// is another one, or has changed, since the last time.
void StockFileWatcher::settled() {
    const FileStamp stamp = stampOfTheFile();
    if (m_lastSeen && *m_lastSeen == stamp)
        return;
    m_lastSeen = trustworthy(stamp);
    emit stockFileMayHaveChanged();
}

// A watch follows the file, not the name: once another file is renamed over the name, the new
// one must be watched.
void StockFileWatcher::watchTheFileUnderTheName() {
    const QString name = QString::fromLatin1(stockFileName);
    m_watcher.removePath(name);
    m_watcher.addPath(name);
}

StockFileWatcher::FileStamp StockFileWatcher::stampOfTheFile() {
    struct stat info {};
    if (::stat(stockFileName, &info) != 0)
        return FileStamp{.error = errno};
    return FileStamp{.device = info.st_dev,
                     .inode = info.st_ino,
                     .size = info.st_size,
                     .modified = info.st_mtim,
                     .changed = info.st_ctim};
}

std::optional<StockFileWatcher::FileStamp> StockFileWatcher::trustworthy(const FileStamp& stamp) {
    if (stamp.error != 0)
        return stamp;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (stampedLately(stamp.changed, now) || stampedLately(stamp.modified, now))
        return std::nullopt;
    return stamp;
}
