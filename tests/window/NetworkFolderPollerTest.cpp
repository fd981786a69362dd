#include "NetworkFolderPoller.h"
#include "TryUntil.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWidget>

#include <linux/magic.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace {

using namespace std::chrono_literals;

// Short, so that the silence of a window that must not poll can be waited out in a few dozen
// intervals.
constexpr auto interval = 20ms;
constexpr int quietMs = 400;
constexpr std::uint32_t ext4Type = 0xEF53;

// A folder server that does not answer while the gate is shut, as a share whose server has
// stopped.
class ServerGate {
  public:
    void shut() {
        const std::lock_guard guard(m_lock);
        m_shut = true;
    }
    void open() {
        {
            const std::lock_guard guard(m_lock);
            m_shut = false;
        }
        m_opened.notify_all();
    }
    void pass() {
        std::unique_lock guard(m_lock);
        ++m_waiting;
        m_opened.wait(guard, [this] { return !m_shut; });
        --m_waiting;
    }
    int waiting() {
        const std::lock_guard guard(m_lock);
        return m_waiting;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_shut = false;
    int m_waiting = 0;
};

// Never destroyed: a thread of a failed test may still wait at it when the program ends.
ServerGate& serverGate = *new ServerGate;

void askThroughTheGate() {
    serverGate.pass();
}

} // namespace

// A window on a network or FUSE file system reads the stock again by itself, since inotify sees
// nothing another machine saves; on a local file system it relies on inotify alone, and nobody
// polls for a window that no one sees.
class NetworkFolderPollerTest : public QObject {
    Q_OBJECT

  private slots:
    void sharedFileSystems_data() {
        QTest::addColumn<std::uint32_t>("type");
        QTest::addColumn<bool>("shared");
        QTest::newRow("ext4") << std::uint32_t{0xEF53} << false;
        QTest::newRow("btrfs") << std::uint32_t{0x9123683E} << false;
        QTest::newRow("xfs") << std::uint32_t{0x58465342} << false;
        QTest::newRow("tmpfs") << std::uint32_t{TMPFS_MAGIC} << false;
        QTest::newRow("overlayfs") << std::uint32_t{OVERLAYFS_SUPER_MAGIC} << false;
        QTest::newRow("FUSE (GlusterFS, sshfs)") << std::uint32_t{0x65735546} << true;
        QTest::newRow("NFS") << std::uint32_t{0x6969} << true;
        QTest::newRow("SMB") << std::uint32_t{0x517B} << true;
        QTest::newRow("CIFS") << std::uint32_t{0xFF534D42} << true;
        QTest::newRow("SMB2") << std::uint32_t{0xFE534D42} << true;
        QTest::newRow("Ceph") << std::uint32_t{0x00C36400} << true;
        QTest::newRow("9p") << std::uint32_t{0x01021997} << true;
        QTest::newRow("AFS (kAFS)") << std::uint32_t{0x5346414F} << true;
        QTest::newRow("AFS (OpenAFS)") << std::uint32_t{0x6B414653} << true;
        QTest::newRow("Coda") << std::uint32_t{0x73757245} << true;
        QTest::newRow("OCFS2") << std::uint32_t{0x7461636F} << true;
        QTest::newRow("GFS2") << std::uint32_t{0x01161970} << true;
        QTest::newRow("Lustre") << std::uint32_t{0x0BD00BD0} << true;
    }
    void sharedFileSystems() {
        QFETCH(std::uint32_t, type);
        QFETCH(bool, shared);
        QCOMPARE(isSharedFileSystem(type), shared);
    }

    void sharedFolderPollsWhileShown() {
        QWidget window;
        QSignalSpy polls(new NetworkFolderPoller(window, FUSE_SUPER_MAGIC, interval),
                         &NetworkFolderPoller::stockFileMayHaveChanged);
        QTest::qWait(quietMs);
        QCOMPARE(polls.count(), 0);

        window.show();
        TRY_VERIFY(polls.count() >= 3);

        window.hide();
        polls.clear();
        QTest::qWait(quietMs);
        QCOMPARE(polls.count(), 0);

        window.show();
        TRY_VERIFY(polls.count() >= 3);
    }

    void minimisedWindowDoesNotPoll() {
        QWidget window;
        QSignalSpy polls(new NetworkFolderPoller(window, FUSE_SUPER_MAGIC, interval),
                         &NetworkFolderPoller::stockFileMayHaveChanged);
        window.showMinimized();
        QVERIFY(window.isMinimized());
        QTest::qWait(quietMs);
        QCOMPARE(polls.count(), 0);

        window.showNormal();
        TRY_VERIFY(polls.count() >= 3);

        window.setWindowState(Qt::WindowMinimized);
        polls.clear();
        QTest::qWait(quietMs);
        QCOMPARE(polls.count(), 0);
    }

    // A window manager unmaps a window it moves to another virtual desktop; Qt still counts it
    // visible, with a hide and a show from outside. sendEvent would mark them as the program's
    // own, so they go straight to notify.
    void unmappedWindowDoesNotPoll() {
        QWidget window;
        QSignalSpy polls(new NetworkFolderPoller(window, FUSE_SUPER_MAGIC, interval),
                         &NetworkFolderPoller::stockFileMayHaveChanged);
        window.show();
        TRY_VERIFY(polls.count() >= 1);

        QHideEvent unmapped;
        QSpontaneKeyEvent::setSpontaneous(&unmapped);
        QCoreApplication::instance()->notify(&window, &unmapped);
        QVERIFY(window.isVisible());
        polls.clear();
        QTest::qWait(quietMs);
        QCOMPARE(polls.count(), 0);

        QShowEvent mapped;
        QSpontaneKeyEvent::setSpontaneous(&mapped);
        QCoreApplication::instance()->notify(&window, &mapped);
        TRY_VERIFY(polls.count() >= 3);
    }

    // The window's event loop runs on while the server does not answer, and no second question
    // piles up behind the first; once the server answers, the window is told again.
    void hungServerHoldsNeitherTheWindowNorMoreThreads() {
        // Also when a check fails half-way.
        const auto openAtEnd = qScopeGuard([] { serverGate.open(); });
        QWidget window;
        QSignalSpy polls(
            new NetworkFolderPoller(window, FUSE_SUPER_MAGIC, interval, askThroughTheGate),
            &NetworkFolderPoller::stockFileMayHaveChanged);
        window.show();
        TRY_VERIFY(polls.count() >= 1);

        serverGate.shut();
        TRY_COMPARE(serverGate.waiting(), 1);
        // An answer given before the gate shut may still be on its way.
        QTest::qWait(quietMs);
        polls.clear();
        QTest::qWait(quietMs);
        const qsizetype polled = polls.count();
        QCOMPARE(polled, 0);
        QCOMPARE(serverGate.waiting(), 1);
        serverGate.open();

        TRY_VERIFY(polls.count() >= 3);
    }

    void localOrUnknownFolderNeverPolls_data() {
        QTest::addColumn<std::optional<std::uint32_t>>("type");
        QTest::newRow("ext4") << std::optional<std::uint32_t>(ext4Type);
        QTest::newRow("statfs failed") << std::optional<std::uint32_t>();
    }
    void localOrUnknownFolderNeverPolls() {
        QFETCH(std::optional<std::uint32_t>, type);
        QWidget window;
        QSignalSpy polls(new NetworkFolderPoller(window, type, interval),
                         &NetworkFolderPoller::stockFileMayHaveChanged);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(quietMs);
        QCOMPARE(polls.count(), 0);
    }
};

QTEST_MAIN(NetworkFolderPollerTest)
#include "NetworkFolderPollerTest.moc"
