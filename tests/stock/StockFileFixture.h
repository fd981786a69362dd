#pragma once

#include "StockState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Runs each test in a fresh empty directory, since the stock file lives in the current one.
class InTemporaryDirectory : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path directory_;

  private:
    std::filesystem::path previous_;
};

std::vector<unsigned char> Bytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> Encode(const std::vector<double>& values);
std::vector<std::string> Listing(const std::filesystem::path& directory);

// Runs the check in a child process and returns its exit status (or 128 + signal). The child
// drops root rights first when it has them, so that permission bits apply to it.
int RunInChild(const std::function<int()>& check, bool unprivileged);
