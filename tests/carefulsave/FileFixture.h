#pragma once

#include "StockRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Runs each test in a fresh empty directory, since the file under test lives in the current one.
class InTemporaryDirectory : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path m_directory;

  private:
    std::filesystem::path m_previous;
};

std::vector<unsigned char> fileBytes(const std::filesystem::path& path);
std::vector<std::string> namesIn(const std::filesystem::path& directory);
// The first size bytes, as a file cut short would hold them.
std::vector<unsigned char> cut(std::vector<unsigned char> bytes, std::size_t size);

// Runs the check in a child process and returns its exit status (or 128 + signal). The child
// drops root rights first when it has them, so that permission bits apply to it.
int runInChild(const std::function<int()>& check, bool unprivileged);
