#pragma once

#include "base/NonCopyable.h"

#include <cstddef>
#include <string>

namespace Paymorph {

// The new content of one file, written to a temporary file beside it and
// renamed over it only once complete: readers see either the old file or
// the whole new one, and a write that fails half-way leaves the old file
// as it was. Operations return 0 or the errno value of the failure.
class ReplacementFile : public NonCopyable {
public:
    // `target` is the path in the file system's own bytes.
    explicit ReplacementFile(std::string target) noexcept : target_(std::move(target)) {}
    // A file neither committed nor discarded is discarded.
    ~ReplacementFile();

    // Creates the temporary file; it gets the permissions of the file it
    // replaces, or those of a newly created file.
    int open() noexcept;
    int write(const char* bytes, size_t length) noexcept;
    // Makes the content durable and puts it in place of the target. The
    // temporary file is gone afterwards, whatever the outcome.
    int commit() noexcept;
    // Removes the temporary file; the target stays as it was.
    void discard() noexcept;

    bool isOpen() const noexcept { return fd_ >= 0; }

private:
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
};

} // namespace Paymorph
