#include "StockDocument.h"

#include "Stock.h"
#include "StockFile.h"
#include "StockIoError.h"
#include "TemporaryFile.h"

StockDocument::StockDocument(FileSystem& fileSystem) : m_fileSystem(fileSystem) {}

void StockDocument::load() {
    const std::lock_guard lock(m_lock);
    m_loadedWhole = false;
    LoadStock(m_state, m_fileSystem);
    m_loadedWhole = true;
    m_unsaved = false;
}

StockDisplay StockDocument::startupDisplay() const {
    const std::lock_guard lock(m_lock);
    return StartupDisplay(m_state);
}

StockDisplay StockDocument::change(StockDisplay (*operation)(StockState&)) {
    const std::lock_guard lock(m_lock);
    m_unsaved = true;
    return operation(m_state);
}

bool StockDocument::trySaveChanges() {
    const std::lock_guard lock(m_lock);
    if (!m_unsaved || m_discarded)
        return !m_unsaved;
    try {
        saveLocked();
    } catch (const StockIoError&) {
        return false;
    }
    return true;
}

void StockDocument::saveChanges() {
    const std::lock_guard lock(m_lock);
    if (m_unsaved && !m_discarded)
        saveLocked();
}

void StockDocument::saveForClose() {
    const std::lock_guard lock(m_lock);
    if ((m_unsaved || m_loadedWhole) && !m_discarded)
        saveLocked();
}

void StockDocument::discardChanges() {
    const std::lock_guard lock(m_lock);
    m_discarded = true;
}

bool StockDocument::hasUnsavedChanges() const {
    const std::lock_guard lock(m_lock);
    return m_unsaved;
}

StockState StockDocument::state() const {
    const std::lock_guard lock(m_lock);
    return m_state;
}

void StockDocument::saveLocked() {
    SaveStock(m_state, m_fileSystem);
    m_unsaved = false;
    // What a save killed half-way in an earlier run left behind; this one has just shown that
    // saving works here. Once a run is enough: the directory may be a large home directory, and
    // the program saves after every click.
    if (!m_tidiedUp) {
        removeStaleTemporaryFiles(m_fileSystem, stockFileName);
        m_tidiedUp = true;
    }
}
