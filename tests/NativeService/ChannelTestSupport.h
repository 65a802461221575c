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

// A received message with a hidden parameter written in a way that a search
// of the text for `"name":"` misses, while the host's reader still decodes
// the member: the trace must show what the reader decoded, `shown`, and
// never the secret.
struct HiddenMemberCase {
    const char* what;
    std::string text;
    std::string shown;
    std::string secret = "Q7xZ9kP2mW4v";
};

inline std::vector<HiddenMemberCase> hiddenMemberCases()
{
    const auto start = [](const std::string& members) {
        return R"({"eventData":{"inputParameters":{)" + members +
               R"(,"mode":"sign"}},"eventName":"startPlugin"})";
    };
    const std::string hidden = R"j("(hidden, 12 characters)")j";
    return {
        {"a blank after the colon", start(R"("additionalpostdata": "Q7xZ9kP2mW4v")"),
         R"("additionalpostdata":)" + hidden},
        {"blanks and a line break around the colon",
         start("\"additionalpostdata\" \n:\t\"Q7xZ9kP2mW4v\""),
         R"("additionalpostdata":)" + hidden},
        {"a comment after the colon", start(R"("additionalpostdata":/* c */"Q7xZ9kP2mW4v")"),
         R"("additionalpostdata":)" + hidden},
        {"an escaped letter in the name", start(R"("additional\u0070ostdata":"Q7xZ9kP2mW4v")"),
         R"("additionalpostdata":)" + hidden},
        {"an escaped capital in the name", start(R"("Additional\u0050ostData":"Q7xZ9kP2mW4v")"),
         R"("AdditionalPostData":)" + hidden},
        {"the name nested deeper", R"({"eventData":{"list":[{"HhdTan" : "Q7xZ9kP2mW4v"}]}})",
         R"("HhdTan":)" + hidden},
        {"the name twice", start(R"("additionalpostdata":"Q7xZ9kP2mW4v","additionalpostdata":"x")"),
         R"j("additionalpostdata":"(hidden, 1 characters)")j"},
        {"a number, which the host reads as its text", start(R"("pkcs12uploadsalt":738261940517)"),
         R"("pkcs12uploadsalt":)" + hidden, "738261940517"},
    };
}

// The message of the BrowserCommunicationException that the call raises;
// fails the test when it raises nothing or something else.
inline std::string failureOf(const std::function<void()>& call)
{
    return ZsTest::exactMessageOf<ZeroradaRudazazUdozar::BrowserCommunicationException>(call);
}

} // namespace NativeServiceTest
