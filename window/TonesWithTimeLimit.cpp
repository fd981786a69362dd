#include "TonesWithTimeLimit.h"

#include "AlertHoldsInput.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <mutex>
#include <thread>

namespace {

// What a player thread shares with the event loop that waits for it. The thread may outlive
// the wait, the window and the application, so it tells the loop only while the loop still
// waits, under the lock.
struct Player {
    std::mutex lock;
    bool ended = false;
    QEventLoop* waitingLoop = nullptr;
};

// The player of the latest alert; one that is stuck stays here until its device lets it go.
std::shared_ptr<Player>& latestPlayer() {
    static std::shared_ptr<Player> player;
    return player;
}

bool isPlaying(Player& player) {
    const std::lock_guard guard(player.lock);
    return !player.ended;
}

void startDetached(std::shared_ptr<Player> player, std::span<const Tone> tones) {
    std::thread([player = std::move(player), tones] {
        playTones(tones);
        const std::lock_guard guard(player->lock);
        player->ended = true;
        if (QEventLoop* loop = player->waitingLoop)
            QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    }).detach();
}

} // namespace

TonesWait playTonesWithTimeLimit(std::span<const Tone> tones, std::chrono::milliseconds limit,
                                 const AlertHoldsInput& alert) {
    std::shared_ptr<Player>& latest = latestPlayer();
    if (latest && isPlaying(*latest))
        return TonesWait::playerStuck;
    latest = std::make_shared<Player>();
    const std::shared_ptr<Player> player = latest;

    bool timedOut = false;
    QEventLoop loop;
    player->waitingLoop = &loop;
    startDetached(player, tones);
    QTimer::singleShot(limit, &loop, [&timedOut, &loop] {
        timedOut = true;
        loop.quit();
    });
    // Returns at once, or early, when the application is quitting: QCoreApplication::exit()
    // ends every running loop and any started after it.
    alert.exec(loop);

    const std::lock_guard guard(player->lock);
    player->waitingLoop = nullptr;
    if (player->ended)
        return TonesWait::ended;
    return timedOut ? TonesWait::timedOut : TonesWait::interrupted;
}
