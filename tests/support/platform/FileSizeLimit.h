#pragma once

#include <sys/resource.h>

namespace ZsTest {

// While it lives, files of this process and of the programs it starts
// cannot grow beyond the limit: a longer write fails as on a full disk
// instead of raising SIGXFSZ, which is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

} // namespace ZsTest
