#pragma once

#include "SteppedFileSystem.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// A disk that keeps only what was flushed, after SQLite's crash tests. Every call goes to the
// real file system of the current directory, but written bytes and size changes of a file count
// as kept only once the file was flushed, and new, renamed or removed names only once the
// directory was flushed. The power is cut just before call number cutAt (or by cutNow()): the
// directory is then put back to what was kept, and every later call fails with EIO.
//
// The cut loses everything that was not flushed, or only the bytes written over a file: a
// journal may commit a file's cut ahead of the data written over its start, as ext4 does by
// default.
class PowerCutFileSystem final : public SteppedFileSystem {
  public:
    enum class Loss { everythingUnflushed, bytesButNotCuts };

    PowerCutFileSystem(int cutAt, Loss loss);

    int fsync(int fd) override;
    bool cut() const { return m_cut; }
    void cutNow();

  private:
    bool beforeStep() override;
    std::map<std::string, ino_t> namesNow() const;

    int m_cutAt;
    Loss m_loss;
    int m_calls = 0;
    bool m_cut = false;
    std::map<std::string, ino_t> m_keptNames;
    std::map<ino_t, std::vector<unsigned char>> m_keptBytes;
};
