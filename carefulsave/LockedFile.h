#pragma once

#include "carefulsave/FileSystem.h"
#include "carefulsave/OpenFile.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

enum class LockPurpose { read, write };

// What a write lock does when only readers (any program that can read the file may lock it for
// reading) hold the file past the limit: wait and fail, or, as a program ends, take a read lock
// of its own, which proves that no writer is in its read-change-write, and let the save replace
// the file by rename, which a reader's lock on the old file does not stop.
enum class UnderReaders { fail, replaceOnly };

// The file under a name, open and locked for one read or one read-change-write, so that programs
// sharing it apply their changes one after another. The lock is an open-file description lock on
// the file itself, released when the object goes; no lock file is left behind to clean up.
class LockedFile {
  public:
    // Throws FileLockedError when another holds the lock past the limit, FileError for the
    // file's own errors (ENOENT when there is none). A write lock makes a FUSE client forget its
    // own copy of the file's first clientCopyBytes bytes: the ones the caller reads.
    LockedFile(FileSystem& fileSystem, const std::string& name, LockPurpose purpose,
               std::chrono::milliseconds waitLimit, off_t clientCopyBytes,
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
    off_t m_clientCopyBytes;
    bool m_amongReaders = false;
};
