#include "StockDocument.h"

#include "SavePolicy.h"
#include "Stock.h"
#include "StockFile.h"
#include "StockFileLock.h"
#include "StockFormat.h"
#include "StockIoError.h"
#include "TemporaryFile.h"

#include <cerrno>

namespace {

// A read to show another copy's save waits less than a change does: that copy saves again, and
// its save brings another read, long before a stopped copy lets go of the file.
constexpr std::chrono::milliseconds refreshLockWaitLimit{100};
// The window retries several times a second while a change is unsaved: one look at the lock,
// never a wait, so that the window stays responsive.
constexpr std::chrono::milliseconds retryLockWaitLimit{0};

// Bit for bit, as they are stored: a count that is not a number equals itself here.
bool sameNumbers(const StockState& a, const StockState& b) {
    return encodeStock(a) == encodeStock(b);
}

} // namespace

StockDocument::StockDocument(FileSystem& fileSystem) : m_fileSystem(fileSystem) {}

void StockDocument::load() {
    const std::lock_guard lock(m_lock);
    m_loadedWhole = false;
    LoadStock(m_state, m_fileSystem);
    m_loadedWhole = true;
    m_unsaved.clear();
}

StockDisplay StockDocument::startupDisplay() const {
    const std::lock_guard lock(m_lock);
    return StartupDisplay(m_state);
}

StockDisplay StockDocument::change(Operation operation) {
    const std::lock_guard lock(m_lock);
    Saved shown{m_state, {}};
    shown.display = operation(shown.state);
    m_unsaved.push_back(operation);
    if (!m_discarded) {
        try {
            // An error after the save took effect is for the close to report, not the click.
            const SaveOutcome outcome = saveUnderLock(shown, stockLockWaitLimit, false);
            if (outcome.saved)
                return outcome.saved->display;
        } catch (const StockIoError&) {
            // Not saved: the action stays in m_unsaved and is shown on the stock held here.
        }
    }
    m_state = shown.state;
    return shown.display;
}

std::optional<StockDisplay> StockDocument::refresh() {
    const std::lock_guard lock(m_lock);
    StockState stored;
    try {
        StockFileLock fileLock(m_fileSystem, stockFileName, LockPurpose::read,
                               refreshLockWaitLimit);
        readStock(m_fileSystem, fileLock.file(), stored);
    } catch (const StockIoError&) {
        return std::nullopt;
    }
    for (const Operation operation : m_unsaved)
        operation(stored);
    if (sameNumbers(stored, m_state))
        return std::nullopt;
    const StockDisplay display = StoredChangeDisplay(m_state, stored);
    m_state = stored;
    return display;
}

void StockDocument::saveChanges() {
    const std::lock_guard lock(m_lock);
    if (!m_unsaved.empty() && !m_discarded)
        saveLocked();
}

void StockDocument::saveForClose() {
    const std::lock_guard lock(m_lock);
    if ((!m_unsaved.empty() || m_loadedWhole) && !m_discarded)
        saveLocked();
}

void StockDocument::discardChanges() {
    const std::lock_guard lock(m_lock);
    m_discarded = true;
}

StockDocument::Retry StockDocument::retrySave() noexcept {
    try {
        const std::lock_guard lock(m_lock);
        if (m_discarded)
            return {};
        if (m_unsaved.empty())
            return {true, std::nullopt};
        const StockState shown = m_state;
        saveUnderLock({m_state, {}}, retryLockWaitLimit, false);
        if (sameNumbers(shown, m_state))
            return {true, std::nullopt};
        return {true, StoredChangeDisplay(shown, m_state)};
    } catch (...) {
        return {};
    }
}

bool StockDocument::hasUnsavedChanges() const {
    const std::lock_guard lock(m_lock);
    return !m_unsaved.empty();
}

StockState StockDocument::state() const {
    const std::lock_guard lock(m_lock);
    return m_state;
}

// For the ways the program ends: only readers in the way do not stop the save.
void StockDocument::saveLocked() {
    const SaveOutcome outcome = saveUnderLock({m_state, {}}, stockLockWaitLimit, true);
    if (outcome.afterwards)
        throw *outcome.afterwards;
}

// One read-change-write under the file's lock: the unsaved actions are replayed on the stock as
// stored, and the result is written. A file that cannot be read (cut short by hand, say) takes
// the stock shown instead, as it took a click after a failed load, but only when there is an
// action to save: nothing unread is ever written back unasked. Returns what was written.
//
// The file is opened once: the lock, the read and the save all go through that descriptor. The
// actions count as saved as soon as the save has taken effect, whatever fails after it, so that
// none is ever applied twice.
StockDocument::SaveOutcome
StockDocument::saveUnderLock(const Saved& shown, std::chrono::milliseconds waitLimit, bool atEnd) {
    std::optional<StockFileLock> fileLock;
    try {
        fileLock.emplace(m_fileSystem, stockFileName, LockPurpose::write, waitLimit,
                         atEnd ? UnderReaders::replaceOnly : UnderReaders::fail);
    } catch (const StockIoError& error) {
        // Without a file there is nothing to lock; the save makes it anew.
        if (error.systemError() != ENOENT)
            throw;
    }
    std::optional<Saved> result;
    if (fileLock) {
        try {
            Saved replayed{{}, {}};
            readStock(m_fileSystem, fileLock->file(), replayed.state);
            for (const Operation operation : m_unsaved)
                replayed.display = operation(replayed.state);
            result = replayed;
        } catch (const StockIoError&) {
        }
    }
    if (!result) {
        if (m_unsaved.empty())
            return {};
        result = shown;
    }

    SaveOutcome outcome;
    SaveProgress progress;
    try {
        const StockBytes bytes = encodeStock(result->state);
        asStockStep([&] {
            if (!fileLock) {
                saveCarefully(m_fileSystem, stockFileName, bytes, progress);
                return;
            }
            // Among readers only a new file renamed into place is safe: bytes written in place
            // would change the file under a reader's lock.
            const InPlace inPlace = fileLock->amongReaders() ? InPlace::refused : InPlace::allowed;
            if (!saveThrough(m_fileSystem, stockFileName, fileLock->file(), bytes, progress,
                             inPlace))
                throw stockLockedError();
        });
    } catch (const StockIoError& error) {
        if (!progress.written)
            throw;
        outcome.afterwards = savedButUnsureError(error);
    }

    m_state = result->state;
    m_unsaved.clear();
    // What a save killed half-way in an earlier run left behind; this one has just shown that
    // saving works here. Once a run is enough: the directory may be a large home directory, and
    // the program saves after every click.
    if (!m_tidiedUp) {
        removeStaleTemporaryFiles(m_fileSystem, stockFileName);
        m_tidiedUp = true;
    }
    outcome.saved = result;
    return outcome;
}
