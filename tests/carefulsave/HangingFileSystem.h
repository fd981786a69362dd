#pragma once

#include "SteppedFileSystem.h"

#include <atomic>

// A file system whose server stops answering: from hangAt() on, every call of the chosen kind
// after the first `passing` ones blocks in the kernel (a read of a pipe nobody writes) until
// release(), and then passes to the system. Calls may hang on any thread; the object must outlive
// them.
class HangingFileSystem final : public SteppedFileSystem {
  public:
    enum class Call { anyStep, lock, flush };

    HangingFileSystem();
    ~HangingFileSystem() override;
    HangingFileSystem(const HangingFileSystem&) = delete;
    HangingFileSystem& operator=(const HangingFileSystem&) = delete;

    void hangAt(Call call, int passing = 0);
    // Lets every held call go on; later calls pass.
    void release();
    // How many calls have begun to hang so far.
    int hung() const { return m_hung.load(); }

    int fcntlLock(int fd, int command, struct flock* range) override;
    int fsync(int fd) override;

  private:
    bool beforeStep() override;
    void hangIf(Call call);

    int m_held = -1;    // read end
    int m_release = -1; // write end; closed to release
    std::atomic<bool> m_armed{false};
    std::atomic<Call> m_call{Call::anyStep};
    std::atomic<int> m_passing{0};
    std::atomic<int> m_hung{0};
};
