#pragma once

#include <array>
#include <string>

namespace ZsTest {

// A pipe whose ends close with it, for what a test feeds a reader (a
// channel, a stop descriptor) and then closes.
class TestPipe {
public:
    TestPipe();
    ~TestPipe();
    TestPipe(const TestPipe&) = delete;
    TestPipe& operator=(const TestPipe&) = delete;

    int readEnd() const { return ends_[0]; }
    // Writes all bytes (they fit into the pipe).
    void put(const std::string& bytes);
    void closeWrite();
    void closeRead();

private:
    std::array<int, 2> ends_{-1, -1};
};

} // namespace ZsTest
