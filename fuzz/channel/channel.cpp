// The native-messaging channel from the browser's side: the input is the
// byte stream the extension writes to the host's standard input (frames of
// a 32-bit little-endian length and a JSON text, whole messages or chunks).
// Every message the host accepts is sent back through the chunking writer,
// and the frames it writes must be ones the extension accepts and must give
// the same message again. The input is read with a logger, so that every
// message is traced, and the text of a hidden member (one that stands
// nowhere else in its message) must not reach the lines of the message that
// holds it.

#include "ChunkedMessageService.h"
#include "StdBrowserIoStream.h"

#include "support/FuzzCheck.h"
#include "support/MemoryFile.h"

#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/TraceMasking.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// The extension drops the connection on a longer frame.
constexpr size_t kFrameLimit = StdBrowserIoStream::kMaximumMessageLength;

// Keeps the lines traced since it was last emptied.
class LineLogger : public SecurityApi::Logger {
public:
    std::string lines;

    void error(std::string text) override { keep(text); }
    void warning(std::string text) override { keep(text); }
    void info(std::string text) override { keep(text); }
    void debug(std::string text) override { keep(text); }

private:
    void keep(const std::string& text)
    {
        lines += text;
        lines += '\n';
    }
};

HeapObjectPtr<ChunkedMessageService>
serviceOver(int inputFd, int outputFd, HeapObjectPtr<SecurityApi::Logger> logger = nullptr)
{
    return makeHeapObject<ChunkedMessageService>(
        makeHeapObject<StdBrowserIoStream>(inputFd, outputFd), std::move(logger));
}

// The texts of the hidden members of the message, at any depth, that are
// long enough and plain enough (letters and digits) to stand for a secret,
// and that stand nowhere else in the message's text.
std::vector<std::string> secretsOf(const Json::Value& message)
{
    std::vector<std::string> secrets;
    std::vector<Json::Value*> objects;
    Json::Value copy = message;
    std::vector<Json::Value*> open = {&copy};
    while (!open.empty()) {
        Json::Value* node = open.back();
        open.pop_back();
        if (node->isObject()) {
            objects.push_back(node);
        }
        if (node->isObject() || node->isArray()) {
            for (Json::Value& child : *node) {
                open.push_back(&child);
            }
        }
    }
    for (Json::Value* object : objects) {
        for (const std::string& name : object->getMemberNames()) {
            Json::Value& value = (*object)[name];
            if (!isHiddenMemberInTrace(name) || !value.isString()) {
                continue;
            }
            const std::string secret = value.asString();
            if (secret.size() < 16 || !std::all_of(secret.begin(), secret.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) != 0;
                })) {
                continue;
            }
            value = "";
            if (MessageService::serialize(copy).find(secret) == std::string::npos) {
                secrets.push_back(secret);
            }
            value = secret;
        }
    }
    return secrets;
}

void checkFrameLengths(std::string_view bytes)
{
    size_t offset = 0;
    while (offset < bytes.size()) {
        ZsFuzz::check(bytes.size() - offset >= 4, "every written frame has a whole length prefix");
        uint32_t length = 0;
        for (size_t i = 0; i < 4; ++i) {
            length |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i]))
                      << (8 * i);
        }
        offset += 4;
        ZsFuzz::check(length <= kFrameLimit, "every written frame is at most 1,048,576 bytes");
        ZsFuzz::check(bytes.size() - offset >= length, "every written frame is whole");
        offset += length;
    }
}

void checkSentAsReceived(const Json::Value& message)
{
    ZsFuzz::MemoryFile written;
    serviceOver(-1, written.fd())->send(message);
    const std::string bytes = written.content();
    checkFrameLengths(bytes);

    ZsFuzz::MemoryFile echoed(bytes);
    Json::Value again;
    const auto failure = ZsFuzz::ownFailureOf(
        "reading the host's own frames", [&] { again = serviceOver(echoed.fd(), -1)->receive(); });
    ZsFuzz::check(!failure, "the host's own frames are read without failure");
    ZsFuzz::check(again == message, "a message sent in frames reads back unchanged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZsFuzz::MemoryFile input(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto logger = makeHeapObject<LineLogger>();
    const HeapObjectPtr<ChunkedMessageService> service = serviceOver(input.fd(), -1, logger);
    for (;;) {
        Json::Value message;
        logger->lines.clear();
        // The end of the input, like any broken frame, ends the run with the
        // channel's own exception.
        if (ZsFuzz::ownFailureOf("reading a message", [&] { message = service->receive(); })) {
            return 0;
        }
        for (const std::string& secret : secretsOf(message)) {
            ZsFuzz::check(logger->lines.find(secret) == std::string::npos,
                          "the text of a hidden member stays out of the trace");
        }
        checkSentAsReceived(message);
    }
}
