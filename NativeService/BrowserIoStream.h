#pragma once

#include "Common/Objects/HeapObject.h"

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
};

} // namespace ZeroradaRudazazUdozar
