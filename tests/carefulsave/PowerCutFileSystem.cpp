/*
 * Keeps a picture of the disk beside the real directory: names by inode, and bytes by inode. The
 * constructor takes what exists as already flushed, fsync updates the picture, and beforeStep
 * counts calls until cutNow rebuilds the directory from it. Names and bytes are kept apart because
 * a file's flush does not secure its name, nor a directory's flush the bytes.
 */
#include "PowerCutFileSystem.h"

#include "FileFixture.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> bytesBehind(int fd) {
    // Opening through /proc reaches the file even after a rename or unlink, and leaves the
    // descriptor's own offset alone.
    return fileBytes("/proc/self/fd/" + std::to_string(fd));
}

} // namespace

PowerCutFileSystem::PowerCutFileSystem(int cutAt, Loss loss)
    : m_cutAt(cutAt), m_loss(loss), m_keptNames(namesNow()) {
    for (const auto& [name, inode] : m_keptNames)
        m_keptBytes[inode] = fileBytes(name);
}

std::map<std::string, ino_t> PowerCutFileSystem::namesNow() const {
    std::map<std::string, ino_t> names;
    for (const auto& entry : fs::directory_iterator(".")) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names[entry.path().filename().string()] = info.st_ino;
    }
    return names;
}

int PowerCutFileSystem::fsync(int fd) {
    const int result = SteppedFileSystem::fsync(fd);
    struct stat info {};
    if (result != 0 || ::fstat(fd, &info) != 0)
        return result;
    if (S_ISDIR(info.st_mode))
        m_keptNames = namesNow();
    else
        m_keptBytes[info.st_ino] = bytesBehind(fd);
    return result;
}

bool PowerCutFileSystem::beforeStep() {
    // With cutAt 3, two calls pass and the third already finds the power gone.
    if (!m_cut && ++m_calls == m_cutAt)
        cutNow();
    if (m_cut) {
        errno = EIO;
        return false;
    }
    return true;
}

void PowerCutFileSystem::cutNow() {
    // The sizes the files have now, for a disk that keeps their cuts.
    std::map<ino_t, std::size_t> sizes;
    for (const auto& [name, inode] : namesNow())
        sizes[inode] = fileBytes(name).size();
    // Open files are measured too, since one may have lost its name here while the kept names
    // still lead to it.
    for (const int fd : openDescriptors()) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
            sizes[info.st_ino] = static_cast<std::size_t>(info.st_size);
    }

    for (const auto& entry : fs::directory_iterator("."))
        fs::remove_all(entry.path());
    // Names that shared an inode become hard links again, not separate copies.
    std::map<ino_t, std::string> firstNameOf;
    for (const auto& [name, inode] : m_keptNames) {
        if (const auto linked = firstNameOf.find(inode); linked != firstNameOf.end()) {
            fs::create_hard_link(linked->second, name);
            continue;
        }
        // A file never flushed has no bytes on the disk.
        std::vector<unsigned char> bytes = m_keptBytes[inode];
        // A flushed file of 24 bytes, overwritten and cut to 16 without a flush, comes back as its
        // first 16 old bytes; with everythingUnflushed all 24 return.
        if (m_loss == Loss::bytesButNotCuts && sizes.contains(inode) && sizes[inode] < bytes.size())
            bytes.resize(sizes[inode]);
        writeFileBytes(name, bytes);
        firstNameOf[inode] = name;
    }
    m_cut = true;
}
