#pragma once

#include <filesystem>
#include <string>

namespace ZsTest {

// The read-only shared folder beside the repository (payment samples,
// schemas); taken from ZS_SHARED_DIR, which CTest sets.
std::filesystem::path sharedDir();

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string readTestFile(const std::filesystem::path& path);

// A fresh, empty folder for one test; removed again by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace ZsTest
