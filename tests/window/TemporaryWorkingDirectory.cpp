/*
 * Switches the process into m_directory, and back out before that member deletes it.
 */
#include "TemporaryWorkingDirectory.h"

#include <QDir>

TemporaryWorkingDirectory::TemporaryWorkingDirectory() : m_previous(QDir::currentPath()) {
    QDir::setCurrent(m_directory.path());
}

TemporaryWorkingDirectory::~TemporaryWorkingDirectory() {
    QDir::setCurrent(m_previous);
}
