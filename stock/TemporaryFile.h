#pragma once

#include "OpenFile.h"

#include <optional>
#include <string>

// A new file beside the stock file, named ".daten.dat.<digits>", that disappears again unless
// it is renamed into place. It stays locked while it exists, so that another copy of the
// program tidying up stale temporary files leaves it alone. Throws StockIoError.
class TemporaryFile {
  public:
    TemporaryFile(FileSystem& fileSystem, const std::string& beside);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    OpenFile& file() { return *m_file; }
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
void removeStaleTemporaryFiles(const std::string& target);
