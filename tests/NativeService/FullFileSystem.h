#pragma once

#include <filesystem>
#include <string>

namespace NativeServiceTest {

// A folder on a file system that has no room left: a small tmpfs mounted
// over it and filled up by a file beside the folder, so that the first byte
// a program writes into the folder fails with ENOSPC, while empty files can
// still be made there. The mount lives in a mount namespace of the test
// process's own (programs it starts later inherit it; the machine's mounts
// stay as they were, even when the test dies). Needs the right to mount, as
// root has it.
class FullFileSystem {
public:
    // Mounts over `mountPoint` (an existing, empty folder) and makes the
    // folder `name` in it.
    FullFileSystem(const std::filesystem::path& mountPoint, const std::string& name);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    // Empty unless the file system could not be set up: what failed.
    const std::string& failure() const { return failure_; }
    const std::filesystem::path& folder() const { return folder_; }

    // Removes the filler: the file system has room again.
    void makeRoom();

private:
    void fail(const std::string& step);

    std::filesystem::path mountPoint_;
    std::filesystem::path folder_;
    std::filesystem::path filler_;
    bool mounted_ = false;
    std::string failure_;
};

} // namespace NativeServiceTest
