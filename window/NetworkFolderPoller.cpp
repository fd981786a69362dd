#include "NetworkFolderPoller.h"

#include <QEvent>
#include <QWidget>

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Types linux/magic.h leaves out.
constexpr std::uint32_t gfs2Magic = 0x01161970;
constexpr std::uint32_t lustreMagic = 0x0BD00BD0;
constexpr std::uint32_t orangeFsMagic = 0x20030528;

constexpr std::array sharedFileSystemTypes = {
    std::uint32_t{FUSE_SUPER_MAGIC},
    std::uint32_t{NFS_SUPER_MAGIC},
    std::uint32_t{SMB_SUPER_MAGIC},
    std::uint32_t{CIFS_SUPER_MAGIC},
    std::uint32_t{SMB2_SUPER_MAGIC},
    std::uint32_t{CEPH_SUPER_MAGIC},
    std::uint32_t{V9FS_MAGIC},
    std::uint32_t{AFS_SUPER_MAGIC},
    std::uint32_t{AFS_FS_MAGIC},
    std::uint32_t{CODA_SUPER_MAGIC},
    std::uint32_t{NCP_SUPER_MAGIC},
    std::uint32_t{OCFS2_SUPER_MAGIC},
    gfs2Magic,
    lustreMagic,
    orangeFsMagic,
};

} // namespace

struct NetworkFolderPoller::Question {
    std::mutex lock;
    bool waiting = false;
    NetworkFolderPoller* poller = nullptr; // none once the poller is gone
};

bool isSharedFileSystem(std::uint32_t fileSystemType) {
    return std::find(sharedFileSystemTypes.begin(), sharedFileSystemTypes.end(), fileSystemType) !=
           sharedFileSystemTypes.end();
}

// f_type is a signed word; the magic numbers are 32 bits, CIFS's with the top bit set.
std::optional<std::uint32_t> currentFolderFileSystemType() {
    struct statfs folder {};
    if (statfs(".", &folder) != 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(folder.f_type);
}

NetworkFolderPoller::NetworkFolderPoller(QWidget& window,
                                         std::optional<std::uint32_t> folderFileSystemType,
                                         std::chrono::milliseconds interval, Probe probe)
    : QObject(&window), m_window(window), m_probe(probe), m_question(std::make_shared<Question>()),
      m_shared(folderFileSystemType && isSharedFileSystem(*folderFileSystemType)) {
    m_question->poller = this;
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &NetworkFolderPoller::ask);
    if (m_shared)
        window.installEventFilter(this);
    pollWhileSeen();
}

NetworkFolderPoller::~NetworkFolderPoller() {
    const std::lock_guard guard(m_question->lock);
    m_question->poller = nullptr;
}

// Network and FUSE file systems keep no answer to statfs: each one is a round trip to the server.
void NetworkFolderPoller::askTheFolderServer() {
    struct statfs folder {};
    static_cast<void>(statfs(".", &folder));
}

void NetworkFolderPoller::ask() {
    {
        const std::lock_guard guard(m_question->lock);
        if (m_question->waiting)
            return;
        m_question->waiting = true;
    }
    try {
        std::thread([question = m_question, probe = m_probe] {
            probe();
            const std::lock_guard guard(question->lock);
            question->waiting = false;
            // Posted under the lock: the poller cannot be destroyed in between, and Qt drops
            // what was posted to it once it is.
            if (NetworkFolderPoller* poller = question->poller)
                QMetaObject::invokeMethod(
                    poller, [poller] { poller->answered(); }, Qt::QueuedConnection);
        }).detach();
    } catch (const std::exception&) {
        // No thread to be had: the window reads at once, as it would without the question.
        {
            const std::lock_guard guard(m_question->lock);
            m_question->waiting = false;
        }
        answered();
    }
}

void NetworkFolderPoller::answered() {
    if (m_timer.isActive())
        emit stockFileMayHaveChanged();
}

bool NetworkFolderPoller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::Show:
            m_unmapped = false;
            pollWhileSeen();
            break;
        case QEvent::Hide:
            m_unmapped = event->spontaneous();
            pollWhileSeen();
            break;
        case QEvent::WindowStateChange:
            pollWhileSeen();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Reads cost a round trip to the server each; a window nobody sees has no need of them, and it
// reads the stock again when it is activated.
void NetworkFolderPoller::pollWhileSeen() {
    const bool seen = m_shared && m_window.isVisible() && !m_window.isMinimized() && !m_unmapped;
    if (seen && !m_timer.isActive())
        m_timer.start();
    else if (!seen)
        m_timer.stop();
}
