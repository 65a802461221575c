/*
 * Holds a byte stream in an anonymous memory file. Writing moves the descriptor's own position,
 * while content() reads at explicit offsets and so leaves that position alone.
 */
#include "support/MemoryFile.h"

#include "support/FuzzCheck.h"

#include <array>

#include <sys/mman.h>
#include <unistd.h>

namespace ZsFuzz {

MemoryFile::MemoryFile(std::string_view content) : fd_(memfd_create("zs-fuzz", MFD_CLOEXEC))
{
    check(fd_.valid(), "memfd_create works");
    reset(content);
}

std::string MemoryFile::content() const
{
    std::string all;
    std::array<char, 1 << 16> block{};
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd(), block.data(), block.size(), offset);
        check(got >= 0, "a memory file can be read");
        if (got == 0) {
            return all;
        }
        all.append(block.data(), static_cast<size_t>(got));
        offset += got;
    }
}

void MemoryFile::reset(std::string_view content)
{
    // Truncating does not move the position; without the seek, the next write would leave a gap of
    // zero bytes before the content.
    check(::ftruncate(fd(), 0) == 0 && ::lseek(fd(), 0, SEEK_SET) == 0,
          "a memory file can be emptied");
    size_t done = 0;
    // One write may take only part of the bytes, so each pass continues after those already
    // written.
    while (done < content.size()) {
        const ssize_t put = ::write(fd(), content.data() + done, content.size() - done);
        check(put > 0, "a memory file can be written");
        done += static_cast<size_t>(put);
    }
    check(::lseek(fd(), 0, SEEK_SET) == 0, "a memory file can be rewound");
}

} // namespace ZsFuzz
