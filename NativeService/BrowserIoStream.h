#pragma once

#include "Common/Objects/HeapObject.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// Transport of whole byte messages between the host and the browser
// extension. Each message is one JSON text in UTF-8; the transport neither
// looks into nor changes it.
class BrowserIoStream : public SecurityApi::HeapObject {
public:
    ~BrowserIoStream() override;

    // Sends one message. Failures are not reported: a browser that has gone
    // away shows up as the end of input on the next read.
    virtual void write(const std::string& text) = 0;
    // The next message; raises BrowserCommunicationException.
    virtual std::string read() = 0;
    // Whether input is there to read (or the end of input) within the time;
    // false when the time ran out first or the wait was interrupted. A
    // stream that cannot wait says true, and its next read blocks.
    virtual bool waitForInput(int32_t timeoutMilliseconds);
};

} // namespace ZeroradaRudazazUdozar
