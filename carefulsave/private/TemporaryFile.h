#pragma once

#include "carefulsave/OpenFile.h"

#include <optional>
#include <string>
#include <sys/stat.h>

// A new file beside the target, to be renamed over it once it holds the new bytes; it is removed
// again unless it was renamed. Its name, "." and the target's name, ".flaschomat-" and twelve
// random hex digits, is one that no user would choose, and it stays locked while it exists, so
// that another copy of the program tidying up leaves it alone. Throws FileError.
class TemporaryFile {
  public:
    // The new file is made with the given permission bits, less the umask.
    TemporaryFile(FileSystem& fileSystem, const std::string& target, mode_t mode);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    OpenFile& file() { return *m_file; }
    // Gives the new file the group and the permission bits of the old one. Returns false when
    // the new file would still differ from the old in owner, group, mode, extended attributes
    // (ACLs among them) or inode flags: then renaming it over the old file would change more
    // than the bytes.
    bool takeOverIdentityOf(const struct stat& old, int oldInodeFlags);
    void renameTo(const std::string& target);

  private:
    bool lockAsOurs();

    FileSystem& m_fileSystem;
    std::string m_path;
    std::optional<OpenFile> m_file;
    bool m_renamed = false;
};

// Removes the temporary files that a save killed half-way left beside the target: those that
// nobody holds locked. Best effort: whatever cannot be removed stays, and nothing is reported.
void removeStaleTemporaryFiles(FileSystem& fileSystem, const std::string& target);

// The same, but only the first time it is asked for the target in the current directory within
// this process: the directory may be a large home directory, and the program saves after every
// click, while a killed save can only have been one of an earlier run.
void removeStaleTemporaryFilesOnce(FileSystem& fileSystem, const std::string& target);
