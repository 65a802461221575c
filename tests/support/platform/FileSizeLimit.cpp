/*
 * Lowers the process's file size limit for the life of an object and then puts back the limit and
 * signal handler.
 */
#include "support/FileSizeLimit.h"

#include <csignal>

namespace ZsTest {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    // Only the soft limit drops; the hard limit stays, so the destructor may raise it again
    // without privileges.
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
}

} // namespace ZsTest
