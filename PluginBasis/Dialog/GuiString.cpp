/*
 * Builds the trace form of a page text from its message key and its text, hiding the text when it
 * is marked secret.
 */
#include "Dialog/GuiString.h"

#include "Core/TraceMasking.h"
#include "Dialog/MessageCatalogue.h"

namespace ZeroradaRudazazUdozar {

// With message id 16 and the text "OK" the result is "(ButtonTextOk): OK"; without the text it is
// "(ButtonTextOk)".
std::string GuiString::toLogString() const
{
    // FROM_STRING has a catalogue row, but its key says nothing about the text, so such a message
    // is traced like one without an id.
    const bool hasKey = messageId_ && *messageId_ != MsgId::FROM_STRING;
    // Hiding comes first, so the two ways out below can only give away the length of a secret
    // text. Without a text there is nothing to hide and this stays empty.
    const std::string shown =
        secret_ && text_ ? hiddenTraceText(text_->size()) : text_.value_or(std::string());
    if (!hasKey) {
        return shown;
    }
    std::string log = "(" + std::string(msgKeyName(*messageId_)) + ")";
    // Tests for presence and not for emptiness: an empty text still adds ": " after the key.
    if (text_) {
        log += ": " + shown;
    }
    return log;
}

} // namespace ZeroradaRudazazUdozar
