#include "Dialog/GuiString.h"

#include "Dialog/MessageCatalogue.h"

namespace ZeroradaRudazazUdozar {

std::string GuiString::toLogString() const
{
    const bool hasKey = messageId_ && *messageId_ != MsgId::FROM_STRING;
    if (!hasKey) {
        return text_.value_or(std::string());
    }
    std::string log = "(" + std::string(msgKeyName(*messageId_)) + ")";
    if (text_) {
        log += ": " + *text_;
    }
    return log;
}

} // namespace ZeroradaRudazazUdozar
