#pragma once

// Fakes and helpers for the tests of the native-messaging channel and of
// what is built on it.

#include "BrowserCommunicationException.h"
#include "BrowserIoStream.h"

#include "Common/Media/Logger.h"
#include "support/ExceptionMessage.h"
#include "support/RecordingLogger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace NativeServiceTest {

// A transport in memory: read() hands out the queued incoming texts and
// then reports the end of input as the real stream does; write() records.
class MemoryBrowserIoStream : public ZeroradaRudazazUdozar::BrowserIoStream {
public:
    std::deque<std::string> incoming;
    std::vector<std::string> written;

    void write(const std::string& text) override { written.push_back(text); }
    std::string read() override
    {
        if (incoming.empty()) {
            throw ZeroradaRudazazUdozar::BrowserCommunicationException(
                "Browser communication failed. Browser disconnected (EOF)", __LINE__, "test");
        }
        std::string text = std::move(incoming.front());
        incoming.pop_front();
        return text;
    }
};

using ZsTest::RecordingLogger;

// A pipe whose ends close with the test.
struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
    Pipe()
    {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    void closeRead()
    {
        if (readEnd >= 0) {
            ::close(readEnd);
            readEnd = -1;
        }
    }
    void closeWrite()
    {
        if (writeEnd >= 0) {
            ::close(writeEnd);
            writeEnd = -1;
        }
    }
};

// An anonymous file in memory, open for reading and writing.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view content = {})
        : fd_(memfd_create("zs-channel-test", MFD_CLOEXEC))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::write(fd_, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        ::lseek(fd_, 0, SEEK_SET);
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return fd_; }
    // Everything in the file, from its start.
    std::string content() const
    {
        std::string all;
        char block[1 << 16];
        ssize_t got = 0;
        off_t offset = 0;
        while ((got = ::pread(fd_, block, sizeof block, offset)) > 0) {
            all.append(block, static_cast<size_t>(got));
            offset += got;
        }
        return all;
    }

private:
    int fd_;
};

// The 4-byte little-endian length prefix of a frame.
inline std::string lengthPrefix(uint32_t length)
{
    std::string prefix;
    for (int shift = 0; shift < 32; shift += 8) {
        prefix.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    return prefix;
}

inline std::string frameOf(std::string_view text)
{
    return lengthPrefix(static_cast<uint32_t>(text.size())) + std::string(text);
}

// Valid JSON nested deeper than the reader goes: `depth` arrays, one inside
// the other.
inline std::string nestedArrays(size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// The message of the BrowserCommunicationException that the call raises;
// fails the test when it raises nothing or something else.
inline std::string failureOf(const std::function<void()>& call)
{
    return ZsTest::exactMessageOf<ZeroradaRudazazUdozar::BrowserCommunicationException>(call);
}

} // namespace NativeServiceTest
