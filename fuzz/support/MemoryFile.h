#pragma once

#include "platform/FileDescriptor.h"

#include <string>
#include <string_view>

namespace ZsFuzz {

// An anonymous file in memory standing in for a pipe: the channel reads
// from and writes to descriptors, and a memory file lets one run feed and
// collect whole byte streams without threads.
class MemoryFile {
public:
    // Holds the content, positioned at its start.
    explicit MemoryFile(std::string_view content = {});

    int fd() const noexcept { return fd_.get(); }
    // Everything in the file from its start, whatever the position.
    std::string content() const;
    // Replaces the content and moves to its start.
    void reset(std::string_view content);

private:
    Platform::FileDescriptor fd_;
};

} // namespace ZsFuzz
