/*
 * Gives each test its own current directory, plus helpers that read files, list names and run a
 * check under another user. Tests can use relative names because SetUp changes into the new
 * directory and TearDown goes back.
 */
#include "FileFixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

void InTemporaryDirectory::SetUp() {
    // mkdtemp writes the chosen name over the six X, so it needs a string it may change.
    std::string pattern = (fs::temp_directory_path() / "flaschomat-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_directory = pattern;
    m_previous = fs::current_path();
    fs::current_path(m_directory);
}

void InTemporaryDirectory::TearDown() {
    fs::current_path(m_previous);
    // A test may have taken away the owner's rights, without which the entries could not be
    // removed.
    fs::permissions(m_directory, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(m_directory);
}

std::vector<unsigned char> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> cut(std::vector<unsigned char> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int runInChild(const std::function<int()>& check, bool unprivileged) {
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // Groups go first: after setuid the process has no right left to change them.
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(120);
        // _exit skips the exit handlers and destructors inherited from the parent.
        _exit(check());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    // A child killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
