#pragma once

#include "carefulsave/FileSystem.h"
#include "stock/StockDisplay.h"
#include "stock/StockIoError.h"
#include "stock/StockState.h"

#include <memory>
#include <optional>
#include <thread>

// The stock as a document: the StockState the window shows, the user's changes that are not
// saved yet, and the file. Every change the user makes goes through here, and so does every
// save, on whatever way the program ends.
//
// Other copies of the program may share the file. So a change is applied to the stock as it is
// stored, in one read-change-write under a lock on the file, and saved at once; a change that
// could not be saved is kept as the action the user made, and replayed on the stock as stored
// when it is saved later. Nothing the document writes is older than what it read under the
// same lock.
//
// The program may have to save from a thread of the toolkit's own when the display goes away,
// so every member function may be called from any thread.
//
// A file system may hang (a network share whose server stops answering) for longer than anyone
// should wait. So the file is read and written on a thread of the document's own, one job at a
// time, and a caller waits for a job no longer than its time limit: a change that is not saved
// by then is shown and kept unsaved, and the job that goes on saving it settles it whenever it
// ends.
class StockDocument {
  public:
    using Operation = StockDisplay (*)(StockState&);

    explicit StockDocument(FileSystem& fileSystem = systemFileSystem());
    StockDocument(const StockDocument&) = delete;
    StockDocument& operator=(const StockDocument&) = delete;
    // Never waits for a job stuck in the file system: the job's thread is left behind and ends
    // with the process. The file system must outlive any such job (the system's own is never
    // destroyed).
    ~StockDocument();

    // Reads the stock from its file. Throws StockIoError (stockLockedError() when the file system
    // does not answer within the lock's limit); fields read before a failure keep
    // their new values, and the file is then written only once the user has changed the stock.
    void load();
    StockDisplay startupDisplay() const;

    // Applies one of the user's actions (BuyCrate, TakeBottle) to the stock as stored and saves
    // the result; returns what the window shows now. When the file is cut short (a first number
    // but not a second), the action is applied to the stock shown and saved. When it cannot be
    // locked in time, read or written, the action is applied to the stock shown and stays
    // unsaved, without a word: it is tried again with the
    // next action, when the program ends and when the window closes, which shows the error. So it
    // is when the file system does not answer within the lock's limit, or while an earlier save
    // still waits for it.
    StockDisplay change(Operation operation);

    // Reads the stock as stored, with the unsaved actions applied to it. When that differs from
    // what the window shows (another copy has saved), returns what the window changes to show
    // it. Quiet: a file that cannot be read or locked now leaves everything as it is.
    std::optional<StockDisplay> refresh();

    // Both saves below are for the program's end: when only readers hold the file locked past
    // the limit, they replace it by rename all the same, but never write it in place under a
    // reader's lock. A save that took effect but whose flush failed throws all the same; the
    // actions are saved then.
    //
    // A save that the file system does not finish in time throws stockLockedError(), as a lock
    // held by another copy does.
    //
    // For the ways the program ends other than closing the window: saves the unsaved actions,
    // if any. Throws StockIoError.
    void saveChanges();
    // For closing the window: saves the unsaved actions, and otherwise writes the stock back as
    // stored; after a failed load with nothing changed since, the file is left as it is. Throws
    // StockIoError.
    void saveForClose();
    // The user ends the program without saving: nothing is written from now on.
    void discardChanges();

    // Tries once more to save the unsaved actions, for a window that keeps trying while they
    // are shown unsaved. Quiet and quick: it takes the lock only if it is free now, does nothing
    // while an earlier save still waits for the file system, throws nothing, and says whether
    // everything is saved. When the stock as stored, with the actions
    // replayed on it, differs from what the window shows, the display says what to show.
    struct Retry {
        bool saved = false;
        std::optional<StockDisplay> display;
    };
    Retry retrySave() noexcept;

    bool hasUnsavedChanges() const;
    StockState state() const;

  private:
    struct Shared;

    // The state, shared with the file thread, which may outlive the document.
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
};
