#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

// Tells when another program may have saved the stock file: the folder that holds it gains,
// loses or renames a file (a save by rename puts a new file under the name), or the file under
// the name is written. A burst of such changes, as one save makes, comes as one signal.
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
    void noteChange();
    void watchTheFileUnderTheName();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};
