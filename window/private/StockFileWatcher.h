#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <sys/types.h>

#include <ctime>
#include <optional>

// Tells when another program may have saved the stock file: the folder that holds it gains,
// loses or renames a file (a save by rename puts a new file under the name), or the file under
// the name is written. A burst of such changes, as one save makes, comes as one signal; a
// change that leaves the file under the name as it was (another file of the folder) comes as
// none.
//
// A network share may not report what another machine changes; the window reads the stock
// again when it is activated, too.
class StockFileWatcher : public QObject {
    Q_OBJECT

  public:
    explicit StockFileWatcher(QObject* parent = nullptr);

  signals:
    void stockFileMayHaveChanged();

  private:
    // What tells one state of the file under the name from another without reading it.
    struct FileStamp {
        int error = 0; // errno when there is no file to stamp
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const FileStamp& other) const;
    };

    void noteChange();
    void settled();
    void watchTheFileUnderTheName();
    static FileStamp stampOfTheFile();
    static std::optional<FileStamp> trustworthy(const FileStamp& stamp);

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    // The file as it was when the stock was last read, unless it was changed too recently to
    // tell by its stamps.
    std::optional<FileStamp> m_lastSeen;
};
