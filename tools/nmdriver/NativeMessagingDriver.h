#pragma once

#include "platform/ChildProcess.h"

#include <json/json.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZsTools {

using Clock = Platform::ChildProcess::Clock;
using Platform::ChildProcess;
using Platform::ExitStatus;
using Platform::InputClosedError;
// Everything that goes wrong while driving a program: it cannot be started,
// a wait ran out of time, its output broke the protocol.
using DriverError = Platform::ProcessError;

// A message as the browser side received it: the frames it came in (one,
// or the chunks of a chunked message), the joined serialized text and its
// value.
struct ReceivedMessage {
    Json::Value value;
    std::string text;
    std::vector<std::string> frames;
};

// Plays the browser's part of native messaging against a host program: it
// starts the program with pipes, sends framed messages (4-byte
// little-endian length, then the text), reads the program's frames, joins
// chunked messages and checks the program's exit. It is written
// independently of the host's own channel code, so that the two check
// each other.
//
// Checks on what the program sends, as a browser would make them: every
// frame is one strict JSON text, valid UTF-8 and no longer than the
// browser's limit for messages from a host; chunks carry "transferMethod"
// "chunked", an integer "msgNo" that stays the same, a boolean "lastChunk"
// and a text "content". A violation raises DriverError.
class NativeMessagingDriver {
public:
    struct Options {
        // Time each receive, send or exit wait may take.
        std::chrono::milliseconds timeout{10000};
        // Longest frame accepted from the program; 0: no limit.
        size_t maximumFrameLength = 1048576;
        // File that takes the program's standard error; empty: inherited.
        std::string stderrPath;
    };

    NativeMessagingDriver(const std::vector<std::string>& argv, Options options);
    explicit NativeMessagingDriver(const std::vector<std::string>& argv)
        : NativeMessagingDriver(argv, Options{})
    {
    }

    pid_t pid() const { return process_.pid(); }
    ChildProcess& process() { return process_; }

    // Bytes as they are, no frame around them (broken frames for tests).
    void sendBytes(std::string_view bytes);
    // One frame holding the text.
    void sendFrame(std::string_view text);
    // One message in one frame.
    void send(const Json::Value& message);
    // One message cut into chunks of at most `pieceLength` bytes of its
    // serialized text, at fixed byte positions (a cut may fall inside a
    // UTF-8 character), numbered with this driver's next message number,
    // starting at 1. Returns the number of chunks.
    size_t sendChunked(const Json::Value& message, size_t pieceLength);
    // The program reads the end of its input.
    void closeInput();

    // The next frame's text; none when the program closed its output
    // between frames.
    std::optional<std::string> receiveFrame();
    // The next message, chunks joined; none when the program closed its
    // output between messages.
    std::optional<ReceivedMessage> receive();
    // Like receive(), but the end of output is an error.
    ReceivedMessage receiveMessage();

    // Waits for the program's end (reading its output meanwhile).
    ExitStatus waitForExit();

private:
    Clock::time_point deadline() const { return Clock::now() + options_.timeout; }

    Options options_;
    ChildProcess process_;
    int32_t nextMessageNumber_ = 1;
};

// The 4-byte little-endian length followed by the text.
std::string makeFrame(std::string_view text);
// Compact JSON: no blanks, members sorted by name, bytes of 128 and above
// unchanged, no final line feed.
std::string toCompactJson(const Json::Value& value);
// Strict JSON (no comments, nothing after the value); DriverError when the
// text is none.
Json::Value parseStrictJson(std::string_view text);
bool isValidUtf8(std::string_view text);

} // namespace ZsTools
