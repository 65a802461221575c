#pragma once

#include "Dialog/Optional.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A resolved text of a page, with the id of the message it came from (which
// the look parameters and the traces use). The empty GuiString has neither.
class GuiString {
public:
    GuiString() = default;
    explicit GuiString(std::string text, Optional<int32_t> messageId = std::nullopt)
        : text_(std::move(text)), messageId_(messageId)
    {
    }

    const Optional<std::string>& getText() const noexcept { return text_; }
    const Optional<int32_t>& getMessageId() const noexcept { return messageId_; }

    // The same text, to be shown but never traced.
    GuiString asSecret() const
    {
        GuiString secret(*this);
        secret.secret_ = true;
        return secret;
    }
    bool isSecret() const noexcept { return secret_; }

    // The trace form: "(<key>): <text>", the text alone for a text that
    // comes from no catalogue key (also a literal-text message), "(<key>)"
    // without text, empty for the empty GuiString. A secret text shows as
    // "(hidden, <n> characters)".
    std::string toLogString() const;

    bool operator==(const GuiString&) const = default;

private:
    Optional<std::string> text_;
    Optional<int32_t> messageId_;
    bool secret_ = false;
};

} // namespace ZeroradaRudazazUdozar
