// The native-messaging channel from the browser's side: the input is the
// byte stream the extension writes to the host's standard input (frames of
// a 32-bit little-endian length and a JSON text, whole messages or chunks).
// Every message the host accepts is sent back through the chunking writer,
// and the frames it writes must be ones the extension accepts and must give
// the same message again.

#include "ChunkedMessageService.h"
#include "StdBrowserIoStream.h"

#include "support/FuzzCheck.h"
#include "support/MemoryFile.h"

#include "Common/Objects/HeapObjectPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// The extension drops the connection on a longer frame.
constexpr size_t kFrameLimit = StdBrowserIoStream::kMaximumMessageLength;

HeapObjectPtr<ChunkedMessageService> serviceOver(int inputFd, int outputFd)
{
    return makeHeapObject<ChunkedMessageService>(
        makeHeapObject<StdBrowserIoStream>(inputFd, outputFd), nullptr);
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
    const HeapObjectPtr<ChunkedMessageService> service = serviceOver(input.fd(), -1);
    for (;;) {
        Json::Value message;
        // The end of the input, like any broken frame, ends the run with the
        // channel's own exception.
        if (ZsFuzz::ownFailureOf("reading a message", [&] { message = service->receive(); })) {
            return 0;
        }
        checkSentAsReceived(message);
    }
}
