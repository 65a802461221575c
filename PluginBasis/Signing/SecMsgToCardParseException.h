#pragma once

#include "Common/Exceptions/BaseException.h"

namespace ZeroradaRudazazUdozar {

// Raised by the plug-in code's XML readers (secure-messaging answers of the
// bank server, custom-text properties of the dialog) for a document that is
// not well-formed or whose elements break the reader's grammar.
class SecMsgToCardParseException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "SecMsgToCardParseException";

    SecMsgToCardParseException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
