#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Sends everything written to file descriptor 2 into a temporary file until take(), which
// restores stderr and returns what was written. Catches the output of C libraries and of Qt's
// message handler too, which bypass std::cerr.
class StderrCapture {
  public:
    StderrCapture() : m_file(std::tmpfile()), m_saved(dup(2)) {
        if (m_file == nullptr || m_saved < 0)
            std::abort();
        std::fflush(stderr);
        dup2(fileno(m_file), 2);
    }
    ~StderrCapture() {
        restore();
        std::fclose(m_file);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string take() {
        restore();
        std::string text;
        std::rewind(m_file);
        for (int c = std::fgetc(m_file); c != EOF; c = std::fgetc(m_file))
            text += static_cast<char>(c);
        return text;
    }

  private:
    void restore() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }

    std::FILE* m_file;
    int m_saved;
};
