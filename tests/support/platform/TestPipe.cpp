/*
 * Wraps a close-on-exec pipe whose ends can be closed separately, and reports failures through
 * GoogleTest.
 */
#include "support/TestPipe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace ZsTest {

TestPipe::TestPipe()
{
    EXPECT_EQ(::pipe2(ends_.data(), O_CLOEXEC), 0);
}

TestPipe::~TestPipe()
{
    closeRead();
    closeWrite();
}

void TestPipe::put(const std::string& bytes)
{
    ASSERT_EQ(::write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void TestPipe::closeWrite()
{
    if (ends_[1] >= 0) {
        ::close(ends_[1]);
        // Marks the end as closed, so the destructor cannot close a descriptor number reused
        // since.
        ends_[1] = -1;
    }
}

void TestPipe::closeRead()
{
    if (ends_[0] >= 0) {
        ::close(ends_[0]);
        ends_[0] = -1;
    }
}

} // namespace ZsTest
