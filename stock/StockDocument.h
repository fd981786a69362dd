#pragma once

#include "FileSystem.h"
#include "StockDisplay.h"
#include "StockState.h"

#include <mutex>

// The stock as a document: the one StockState of the run, whether it has changed since it was
// last read or written, and its file. Every change the user makes goes through here, and so
// does every save, on whatever way the program ends.
//
// The program may have to save from a thread of the toolkit's own when the display goes away,
// so every member function may be called from any thread.
class StockDocument {
  public:
    explicit StockDocument(FileSystem& fileSystem = systemFileSystem());
    StockDocument(const StockDocument&) = delete;
    StockDocument& operator=(const StockDocument&) = delete;

    // Reads the stock from its file. Throws StockIoError; fields read before a failure keep
    // their new values, and the file is then written only once the user has changed the stock.
    void load();
    StockDisplay startupDisplay() const;

    // Applies one of the user's actions (BuyCrate, TakeBottle). From then on the stock has
    // changes that are not saved, also when the action stopped with a failure.
    StockDisplay change(StockDisplay (*operation)(StockState&));

    // Saves the changes, if any, right after they were made. A failure is not reported: the
    // changes stay unsaved and are saved with the next change, when the program ends or when
    // the window closes. Returns whether everything is saved.
    bool trySaveChanges();
    // For the ways the program ends other than closing the window: saves the changes, if any.
    // Throws StockIoError.
    void saveChanges();
    // For closing the window: saves the stock, unless the load failed and nothing has changed
    // since, so that a file that could not be read is left as it is. Throws StockIoError.
    void saveForClose();
    // The user ends the program without saving: nothing is written from now on.
    void discardChanges();

    bool hasUnsavedChanges() const;
    StockState state() const;

  private:
    void saveLocked();

    mutable std::mutex m_lock;
    FileSystem& m_fileSystem;
    StockState m_state;
    bool m_loadedWhole = false;
    bool m_unsaved = false;
    bool m_discarded = false;
    bool m_tidiedUp = false;
};
