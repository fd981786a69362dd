#pragma once

#include "FileSystem.h"
#include "OpenFile.h"

#include <chrono>
#include <optional>
#include <string>

// How long a read or a change waits for another copy of the program to release the stock file.
// Its own read-change-write takes milliseconds; a copy that holds the lock longer is stopped or
// its file system hangs, and a click must not freeze the window waiting for it.
inline constexpr std::chrono::milliseconds stockLockWaitLimit{1000};

enum class LockPurpose { read, write };

// What a write lock does when only readers (any program that can read the file may lock it for
// reading) hold the file past the limit: wait and fail, or, as the program ends, take a read lock
// of its own, which proves that no copy is in its read-change-write, and let the save replace the
// file by rename, which a reader's lock on the old file does not stop.
enum class UnderReaders { fail, replaceOnly };

// The file under a name, open and locked for one read or one read-change-write, so that copies
// of the program sharing the file apply their changes one after another. The lock is an
// open-file description lock on the file itself: no lock file is made, and a second descriptor
// of the same process does not drop it. It is released when the object goes.
//
// A save may replace the file by rename; a lock on the old file does not cover the new one, so
// once the lock is held the name must still lead to the locked file, or it is opened again; so
// it is when a network file system says that the file was replaced (ESTALE). Where the file
// system keeps no locks, the file is opened without one. The file's cached pages are dropped once
// it is locked, and for a change also what a FUSE client keeps of it: a network client may keep
// them across another machine's save.
//
// The file is opened for writing in either case, so that a file the program could not save
// already fails when it is read.
class StockFileLock {
  public:
    // Throws FileError for the file's own errors (ENOENT when there is none), and
    // stockLockedError() when another copy holds the lock past the limit.
    StockFileLock(FileSystem& fileSystem, const std::string& name, LockPurpose purpose,
                  std::chrono::milliseconds waitLimit = stockLockWaitLimit,
                  UnderReaders underReaders = UnderReaders::fail);

    OpenFile& file() { return *m_file; }
    // Held with a read lock among readers (UnderReaders::replaceOnly): the file must not be
    // written in place, only replaced.
    bool amongReaders() const { return m_amongReaders; }

  private:
    void lockWithin(FileSystem& fileSystem, const std::string& name, LockPurpose purpose,
                    std::chrono::milliseconds waitLimit, UnderReaders underReaders);
    void dropCaches(FileSystem& fileSystem, LockPurpose purpose);

    std::optional<OpenFile> m_file;
    bool m_amongReaders = false;
};
