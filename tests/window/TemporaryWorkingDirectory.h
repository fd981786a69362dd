#pragma once

#include <QString>
#include <QTemporaryDir>

// Makes a fresh temporary directory the working directory, and restores the old one at the end.
class TemporaryWorkingDirectory {
  public:
    TemporaryWorkingDirectory();
    ~TemporaryWorkingDirectory();
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    QString path() const { return m_directory.path(); }

  private:
    QString m_previous;
    QTemporaryDir m_directory;
};
