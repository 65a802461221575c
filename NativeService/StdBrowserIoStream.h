#pragma once

#include "BrowserIoStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The browser extension's native-messaging pipes: the process's standard
// input and output. Every message travels as one frame, a 32-bit
// little-endian length followed by that many bytes of text.
//
// A closed pipe never kills the process: a write to it is dropped (the
// SIGPIPE it raises is swallowed for the writing thread only) and the next
// read reports the end of input. Reads and writes interrupted by a signal
// are resumed. A stop descriptor, once readable, counts as the end of the
// input (reads fail, writes are dropped): the program's way of turning a
// signal into the end of the run.
class StdBrowserIoStream : public BrowserIoStream {
public:
    // Longest incoming text the host accepts.
    static constexpr uint32_t kMaximumMessageLength = 1048576;

    // Works on standard input and standard output. Linux passes bytes
    // unchanged, so no binary mode needs to be switched on. A pipe on
    // standard output is enlarged where the system allows (up to 1 MiB),
    // so that a message of many frames waits less on the browser.
    explicit StdBrowserIoStream(int stopFd = -1);
    // Works on the given descriptors instead (pipes of a test, a helper
    // process); they stay open when the stream goes.
    StdBrowserIoStream(int inputFd, int outputFd, int stopFd = -1);

    void write(const std::string& text) override;
    std::string read() override;
    bool waitForInput(int32_t timeoutMilliseconds) override;
    // Whether bytes read ahead of the last message wait to be handed on.
    bool hasBufferedInput() const noexcept { return readAheadEnd_ > readAheadStart_; }

private:
    void readExactly(char* buffer, size_t count);
    // Moves up to `count` read-ahead bytes to `buffer`; how many it moved.
    size_t takeReadAhead(char* buffer, size_t count);

    // Waits until `fd` is ready for `events`, or the stop descriptor is
    // readable (false then).
    bool waitUntilReady(int fd, short events) const;
    [[noreturn]] void failStopped() const;

    int inputFd_;
    int outputFd_;
    int stopFd_;
    // Whether SIGPIPE was ignored when the stream was made.
    bool pipeSignalIgnored_ = false;
    // Bytes read beyond what the last read asked for, the start of the
    // next frames: [readAheadStart_, readAheadEnd_).
    std::vector<char> readAhead_ = std::vector<char>(16384);
    size_t readAheadStart_ = 0;
    size_t readAheadEnd_ = 0;
};

} // namespace ZeroradaRudazazUdozar
