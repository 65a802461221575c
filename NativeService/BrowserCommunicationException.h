#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Every failure of the native-messaging channel: a broken or oversized
// frame, the browser closing the pipe, a text that is not JSON or a broken
// chunk sequence. The event loop ends the run on it.
class BrowserCommunicationException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "BrowserCommunicationException";

    BrowserCommunicationException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
