// nmecho: a native-messaging peer built on the host's own channel, for the
// tests of the driver and of the channel through real pipes.
//
// It answers every message it receives with the same message (chunked on
// the way back when it is long), except these events:
//   "echoExit"    ends the program at once with the exit code in "eventData"
//   "echoIgnore"  is read and not answered
// A failure of the channel (the end of input among them) is answered with
// {"eventName": "echoFailure", "eventData": {"message": the failure text}},
// written to standard error as well, and ends the program with exit code 0.
#include "BrowserCommunicationException.h"
#include "ChunkedMessageService.h"
#include "EventMessage.h"
#include "StdBrowserIoStream.h"

#include "Common/Objects/HeapObjectPtr.h"

#include <iostream>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

std::string eventNameOf(const Json::Value& message)
{
    if (!message.isObject()) {
        return {};
    }
    const Json::Value& name = message["eventName"];
    return name.isString() ? name.asString() : std::string();
}

} // namespace

int main()
{
    const HeapObjectPtr<ChunkedMessageService> service =
        makeHeapObject<ChunkedMessageService>(makeHeapObject<StdBrowserIoStream>(), nullptr);
    for (;;) {
        Json::Value message;
        try {
            message = service->receive();
        } catch (const BrowserCommunicationException& e) {
            std::cerr << "nmecho: " << e.getMessage() << '\n';
            Json::Value data(Json::objectValue);
            data["message"] = e.getMessage();
            service->send(makeEventMessage("echoFailure", data));
            return 0;
        }
        const std::string name = eventNameOf(message);
        if (name == "echoExit") {
            const Json::Value& code = message["eventData"];
            return code.isInt() ? code.asInt() : 1;
        }
        if (name != "echoIgnore") {
            service->send(message);
        }
    }
}
