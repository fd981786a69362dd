#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

// Whether a folder on a file system of this type (statfs's f_type) can be changed by another
// machine in a way that inotify never reports: a network or cluster file system, or any FUSE one
// (GlusterFS, sshfs and their kind), whose other clients' changes reach no local watch.
bool isSharedFileSystem(std::uint32_t fileSystemType);

// The type of the file system that holds the current folder; nothing when statfs fails.
std::optional<std::uint32_t> currentFolderFileSystemType();

// Tells, at every interval while the window is shown and not minimised, that another machine may
// have saved the stock file, when the folder lies on a shared file system; never on a local one,
// where the file watcher's inotify sees every save.
//
// A share that stops answering holds every call on the folder until it answers again. So each
// interval first asks the folder's server something small on a thread of its own, and tells only
// once it has answered: the window's own read then finds the share answering, and a share that
// hangs holds one such thread, never the window. No second question is asked while one waits.
class NetworkFolderPoller : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds defaultInterval{1500};
    // Returns once the server of the current folder has answered; it need not have said yes.
    using Probe = void (*)();
    static void askTheFolderServer();

    explicit NetworkFolderPoller(
        QWidget& window,
        std::optional<std::uint32_t> folderFileSystemType = currentFolderFileSystemType(),
        std::chrono::milliseconds interval = defaultInterval, Probe probe = askTheFolderServer);
    ~NetworkFolderPoller() override;

  signals:
    void stockFileMayHaveChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Question;

    void pollWhileSeen();
    void ask();
    void answered();

    QWidget& m_window;
    QTimer m_timer;
    Probe m_probe;
    // Shared with the thread that asks, which may outlive the poller.
    std::shared_ptr<Question> m_question;
    bool m_shared = false;
    // A window manager that unmaps the window (another virtual desktop, a minimise it does not
    // report as a state) hides it from the user although Qt still counts it visible.
    bool m_unmapped = false;
};
