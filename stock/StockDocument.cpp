#include "stock/StockDocument.h"

#include "carefulsave/FileError.h"
#include "carefulsave/SavePolicy.h"
#include "stock/Stock.h"
#include "stock/StockFile.h"
#include "StockFileLock.h"
#include "StockFormat.h"
#include "stock/StockIoError.h"

#include <cerrno>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

namespace {

using Operation = StockDocument::Operation;

// A read to show another copy's save waits less than a change does: that copy saves again, and
// its save brings another read, long before a stopped copy lets go of the file.
constexpr std::chrono::milliseconds refreshLockWaitLimit{100};
// The window retries several times a second while a change is unsaved: one look at the lock,
// never a wait, so that the window stays responsive.
constexpr std::chrono::milliseconds retryLockWaitLimit{0};
// What a job may take beyond its lock's limit: the open, read, write, flushes and rename take
// milliseconds on a file system that answers. One that does not is not waited for longer.
constexpr std::chrono::milliseconds fileStepsLimit{250};

// Bit for bit, as they are stored: a count that is not a number equals itself here.
bool sameNumbers(const StockState& a, const StockState& b) {
    return encodeStock(a) == encodeStock(b);
}

// A stock and what the window shows of it.
struct ShownStock {
    StockState state;
    StockDisplay display; // of the last action replayed
};

struct SaveOutcome {
    // Set as soon as the save has taken effect, whatever fails after it.
    std::optional<ShownStock> saved;
    // A failure after the save took effect: the actions are saved all the same.
    std::optional<StockIoError> afterwards;
};

// One read-change-write under the file's lock: the actions are replayed on the stock as stored,
// and the result is written. With an action to save, a file with fewer than 16 bytes (cut short
// or emptied by hand, or just made anew by another copy) takes the stock shown instead, as it
// took a click after a failed load; without one, nothing unread is ever written back. A read that
// fails (an I/O error, a network client's ESTALE or passing ENOENT) fails the save like a lock
// that cannot be had: the file may hold another copy's count that the stock shown lacks.
//
// A file deleted since the start is made anew, empty, and then locked like any other: a copy that
// makes it at the same moment opens the same file and waits for the lock, and the one that comes
// second reads what the first one saved.
//
// The file is opened once: the lock, the read and the save all go through that descriptor. The
// actions count as saved as soon as the save has taken effect, whatever fails after it, so that
// none is ever applied twice.
void saveUnderFileLock(FileSystem& fileSystem, const std::vector<Operation>& actions,
                       const ShownStock& shown, std::chrono::milliseconds waitLimit, bool atEnd,
                       SaveOutcome& outcome) {
    const auto lock = [&] {
        return lockStockFile(fileSystem, LockPurpose::write, waitLimit,
                             atEnd ? UnderReaders::replaceOnly : UnderReaders::fail);
    };
    std::optional<LockedFile> lockedFile;
    try {
        lockedFile.emplace(lock());
    } catch (const FileError& error) {
        if (error.systemError() != ENOENT)
            throw;
        // Nothing to save: a deleted file stays deleted.
        if (actions.empty())
            return;
        createStockFile(fileSystem);
        lockedFile.emplace(lock());
    }
    std::optional<ShownStock> result;
    try {
        // Without an action the file is only written back as read: an empty one as the empty
        // stock, as the first close in a new folder writes it.
        if (actions.empty() ||
            lockedFile->file().status().st_size >= static_cast<off_t>(stockFileBytes)) {
            ShownStock replayed{{}, {}};
            readStock(fileSystem, lockedFile->file(), replayed.state);
            for (const Operation operation : actions)
                replayed.display = operation(replayed.state);
            result = replayed;
        }
    } catch (const FileError&) {
        if (actions.empty())
            return;
        throw;
    } catch (const StockIoError&) {
        // Cut short between the look at its size and the read.
    }
    if (!result) {
        if (actions.empty())
            return;
        result = shown;
    }

    SaveProgress progress;
    try {
        const StockBytes bytes = encodeStock(result->state);
        // Among readers only a new file renamed into place is safe: bytes written in place would
        // change the file under a reader's lock.
        const InPlace inPlace = lockedFile->amongReaders() ? InPlace::refused : InPlace::allowed;
        if (!saveThrough(fileSystem, stockFileName, lockedFile->file(), bytes, progress, inPlace))
            throw stockLockedError();
    } catch (const FileError& error) {
        if (!progress.written)
            throw;
        outcome.afterwards = savedButUnsureError(stockErrorFrom(error));
    }
    outcome.saved = result;
}

// A job's end as its caller sees it.
struct JobEnd {
    bool done = false;
    // The caller stopped waiting: the job's end is settled by the job alone.
    bool abandoned = false;
    std::optional<StockIoError> error;
    std::exception_ptr failure;
};

// The document's edge: whatever its jobs do to the file fails here in the stock's terms.
template <typename Work> void runCatching(JobEnd& end, Work&& work) noexcept {
    try {
        atStockEdge(work);
    } catch (const StockIoError& error) {
        end.error = error;
    } catch (...) {
        end.failure = std::current_exception();
    }
}

// Rethrows a job's failure for its caller.
void raise(const JobEnd& end) {
    if (end.failure)
        std::rethrow_exception(end.failure);
    if (end.error)
        throw *end.error;
}

} // namespace

// Shared by the document and its file thread.
//
// The invariant that makes every action count exactly once: `unsaved` holds the user's actions
// that no save has written yet, oldest first. Actions are only ever appended, and only one job
// runs at a time (`busy`); a save job carries the first n of them, and when it ends, in time or
// long after its caller gave up, it alone removes those n, and only if its save took effect.
// No other code removes an action while a job may be running. The mutex is never held across a
// file-system call, so a job stuck in the kernel never blocks the caller for longer than its
// limit.
struct StockDocument::Shared {
    explicit Shared(FileSystem& system) : fileSystem(system) {}

    FileSystem& fileSystem;
    std::mutex mutex;
    std::condition_variable changed;

    // Guarded by `mutex`.
    StockState state; // as shown
    std::vector<Operation> unsaved;
    // Written by a save whose caller gave up waiting; not shown yet.
    std::optional<StockState> savedLate;
    // A save that took effect but failed afterwards (its flush), for the program's end to report.
    std::optional<StockIoError> unreportedFailure;
    bool loadSucceeded = false;
    bool discarded = false;
    std::function<void()> job; // waiting for the thread
    bool busy = false;         // a job waits or runs
    bool stopping = false;

    using MutexLock = std::unique_lock<std::mutex>;

    // Hands a job to the file thread. `work` runs without the mutex and must not throw; `settle`
    // then runs under it, before the caller hears that the job is done.
    std::shared_ptr<JobEnd> submit(const MutexLock&, std::function<void(JobEnd&)> work,
                                   std::function<void(JobEnd&)> settle) {
        auto end = std::make_shared<JobEnd>();
        job = [this, end, work = std::move(work), settle = std::move(settle)] {
            work(*end);
            {
                const std::lock_guard guard(mutex);
                settle(*end);
                end->done = true;
                busy = false;
            }
            changed.notify_all();
        };
        busy = true;
        changed.notify_all();
        return end;
    }

    // Whether the job ended within the limit; if not, the caller leaves it to settle alone.
    bool waitFor(MutexLock& held, JobEnd& end, std::chrono::milliseconds limit) {
        if (changed.wait_for(held, limit, [&] { return end.done; }))
            return true;
        end.abandoned = true;
        return false;
    }

    bool waitUntilIdle(MutexLock& held, std::chrono::milliseconds limit) {
        return changed.wait_for(held, limit, [&] { return !busy; });
    }

    // The stock as stored, with the actions not saved yet replayed on it.
    StockState withUnsaved(StockState stored) const {
        for (const Operation operation : unsaved)
            operation(stored);
        return stored;
    }

    struct SaveJob {
        std::shared_ptr<JobEnd> end;
        std::shared_ptr<SaveOutcome> outcome;
    };

    // A save of every unsaved action. The fallback is what is written when the file cannot be
    // read: the stock shown.
    SaveJob submitSave(const MutexLock& held, const ShownStock& fallback,
                       std::chrono::milliseconds waitLimit, bool atEnd) {
        auto outcome = std::make_shared<SaveOutcome>();
        const std::size_t carried = unsaved.size();
        auto end = submit(
            held,
            [this, outcome, actions = unsaved, fallback, waitLimit, atEnd](JobEnd& jobEnd) {
                runCatching(jobEnd, [&] {
                    saveUnderFileLock(fileSystem, actions, fallback, waitLimit, atEnd, *outcome);
                });
            },
            [this, outcome, carried](JobEnd& jobEnd) {
                if (!outcome->saved)
                    return;
                if (outcome->afterwards)
                    unreportedFailure = outcome->afterwards;
                unsaved.erase(unsaved.begin(),
                              unsaved.begin() + static_cast<std::ptrdiff_t>(carried));
                if (jobEnd.abandoned)
                    savedLate = outcome->saved->state;
            });
        return {end, outcome};
    }

    // After a save that ended in time: shows the stock as saved, with what came since.
    void showSaved(const SaveOutcome& outcome) {
        savedLate.reset();
        state = withUnsaved(outcome.saved->state);
    }

    // For the ways the program ends.
    void saveAtEnd(bool forClose) {
        MutexLock held(mutex);
        const auto nothingToSave = [&] {
            return discarded || (unsaved.empty() && !(forClose && loadSucceeded));
        };
        if (discarded)
            return;
        if (nothingToSave())
            return reportLateFailure();
        if (!waitUntilIdle(held, stockLockWaitLimit))
            throw stockLockedError();
        if (nothingToSave())
            return reportLateFailure();
        const SaveJob save = submitSave(held, {state, {}}, stockLockWaitLimit, true);
        // Among readers the lock waits twice its limit (see LockedFile).
        if (!waitFor(held, *save.end, 2 * stockLockWaitLimit + fileStepsLimit))
            throw stockLockedError();
        if (save.outcome->saved)
            showSaved(*save.outcome);
        raise(*save.end);
        reportLateFailure();
    }

    // Once: an earlier click's save took effect, but may not survive a power cut.
    void reportLateFailure() {
        if (const std::optional<StockIoError> failure = std::exchange(unreportedFailure, {}))
            throw *failure;
    }
};

StockDocument::StockDocument(FileSystem& fileSystem)
    : m_shared(std::make_shared<Shared>(fileSystem)) {
    m_worker = std::thread([shared = m_shared] {
        Shared::MutexLock held(shared->mutex);
        for (;;) {
            shared->changed.wait(held, [&] { return shared->job || shared->stopping; });
            if (!shared->job)
                return;
            const std::function<void()> job = std::exchange(shared->job, nullptr);
            held.unlock();
            job();
            held.lock();
        }
    });
}

StockDocument::~StockDocument() {
    bool idle = false;
    {
        Shared::MutexLock held(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->changed.notify_all();
        // A slow save is let finish, as a click would wait for it.
        idle = m_shared->waitUntilIdle(held, stockLockWaitLimit + fileStepsLimit);
    }
    // A job stuck in the kernel would keep the program from ending; its thread holds what it
    // needs and ends when the job does, or with the process.
    if (idle)
        m_worker.join();
    else
        m_worker.detach();
}

void StockDocument::load() {
    Shared& shared = *m_shared;
    Shared::MutexLock held(shared.mutex);
    if (!shared.waitUntilIdle(held, stockLockWaitLimit))
        throw stockLockedError();
    shared.loadSucceeded = false;
    auto read = std::make_shared<StockState>(shared.state);
    const auto end = shared.submit(
        held,
        [&fileSystem = shared.fileSystem, read](JobEnd& jobEnd) {
            runCatching(jobEnd, [&] { LoadStock(*read, fileSystem); });
        },
        [](JobEnd&) {});
    // A load that ends later is not shown: the user may have clicked on the stock shown by then.
    if (!shared.waitFor(held, *end, stockLockWaitLimit + fileStepsLimit))
        throw stockLockedError();
    shared.state = *read;
    raise(*end);
    shared.loadSucceeded = true;
    shared.unsaved.clear();
    shared.savedLate.reset();
}

StockDisplay StockDocument::startupDisplay() const {
    const std::lock_guard held(m_shared->mutex);
    return StartupDisplay(m_shared->state);
}

StockDisplay StockDocument::change(Operation operation) {
    Shared& shared = *m_shared;
    Shared::MutexLock held(shared.mutex);
    ShownStock shown{shared.state, {}};
    shown.display = operation(shown.state);
    shared.unsaved.push_back(operation);
    // While an earlier save waits for the file system, this action waits with the others for
    // the retry.
    if (!shared.discarded && !shared.busy) {
        const Shared::SaveJob save = shared.submitSave(held, shown, stockLockWaitLimit, false);
        if (shared.waitFor(held, *save.end, stockLockWaitLimit + fileStepsLimit)) {
            // An error after the save took effect is for the close to report, not the click.
            if (save.outcome->saved) {
                shared.showSaved(*save.outcome);
                return save.outcome->saved->display;
            }
            if (save.end->failure) {
                shared.state = shown.state;
                std::rethrow_exception(save.end->failure);
            }
        }
    }
    shared.state = shown.state;
    return shown.display;
}

std::optional<StockDisplay> StockDocument::refresh() {
    Shared& shared = *m_shared;
    Shared::MutexLock held(shared.mutex);
    if (shared.busy)
        return std::nullopt;
    auto stored = std::make_shared<StockState>();
    const auto end = shared.submit(
        held,
        [&fileSystem = shared.fileSystem, stored](JobEnd& jobEnd) {
            runCatching(jobEnd, [&] {
                LockedFile lockedFile =
                    lockStockFile(fileSystem, LockPurpose::read, refreshLockWaitLimit);
                readStock(fileSystem, lockedFile.file(), *stored);
            });
        },
        [](JobEnd&) {});
    if (!shared.waitFor(held, *end, refreshLockWaitLimit + fileStepsLimit) || end->error ||
        end->failure)
        return std::nullopt;
    // Read after any save of ours that ended late, so it shows that save too.
    shared.savedLate.reset();
    const StockState now = shared.withUnsaved(*stored);
    if (sameNumbers(now, shared.state))
        return std::nullopt;
    const StockDisplay display = StoredChangeDisplay(shared.state, now);
    shared.state = now;
    return display;
}

void StockDocument::saveChanges() {
    m_shared->saveAtEnd(false);
}

void StockDocument::saveForClose() {
    m_shared->saveAtEnd(true);
}

void StockDocument::discardChanges() {
    const std::lock_guard held(m_shared->mutex);
    m_shared->discarded = true;
}

StockDocument::Retry StockDocument::retrySave() noexcept {
    try {
        Shared& shared = *m_shared;
        Shared::MutexLock held(shared.mutex);
        if (shared.discarded || shared.busy)
            return {};
        const StockState shown = shared.state;
        if (shared.unsaved.empty()) {
            // A save that ended after its caller gave up: now it is shown.
            if (!shared.savedLate)
                return {true, std::nullopt};
            shared.state = *std::exchange(shared.savedLate, std::nullopt);
        } else {
            const Shared::SaveJob save =
                shared.submitSave(held, {shown, {}}, retryLockWaitLimit, false);
            if (!shared.waitFor(held, *save.end, retryLockWaitLimit + fileStepsLimit) ||
                !save.outcome->saved)
                return {};
            shared.showSaved(*save.outcome);
        }
        const bool saved = shared.unsaved.empty();
        if (sameNumbers(shown, shared.state))
            return {saved, std::nullopt};
        return {saved, StoredChangeDisplay(shown, shared.state)};
    } catch (...) {
        return {};
    }
}

bool StockDocument::hasUnsavedChanges() const {
    const std::lock_guard held(m_shared->mutex);
    return !m_shared->unsaved.empty();
}

StockState StockDocument::state() const {
    const std::lock_guard held(m_shared->mutex);
    return m_shared->state;
}
