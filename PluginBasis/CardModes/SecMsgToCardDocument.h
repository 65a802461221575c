#pragma once

#include "CardModes/SecMsgMode.h"
#include "CardModes/SecMsgToCardCommand.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

// A secure-messaging document of the bank server (or the first one, built
// from the page's parameters): its mode, an optional error, and the card
// commands in document order.
class SecMsgToCardDocument : public SecurityApi::HeapObject {
public:
    SecMsgToCardDocument();
    ~SecMsgToCardDocument() override;

    // The text must be one of the four mode names exactly (case matters);
    // SecMsgToCardParseException otherwise.
    void setMode(const std::string& modeText);
    // Appends a new empty command and returns it.
    SecurityApi::HeapObjectPtr<SecMsgToCardCommand> addCommand();
    // SecMsgToCardParseException for an index outside the commands.
    SecurityApi::HeapObjectPtr<SecMsgToCardCommand> getCommand(int32_t index) const;

    void setHasError(bool hasError) noexcept { hasError_ = hasError; }
    void setErrorCode(std::string code) { errorCode_ = std::move(code); }
    void setErrorMessage(std::string message) { errorMessage_ = std::move(message); }

    SecMsgMode getMode() const noexcept { return mode_; }
    const std::string& getModeText() const noexcept { return modeText_; }
    bool hasError() const noexcept { return hasError_; }
    const std::string& getErrorCode() const noexcept { return errorCode_; }
    const std::string& getErrorMessage() const noexcept { return errorMessage_; }
    int32_t getNumberOfCommands() const noexcept { return static_cast<int32_t>(commands_.size()); }

private:
    SecMsgMode mode_ = SecMsgMode::InitSecMsg;
    std::string modeText_;
    bool hasError_ = false;
    std::string errorCode_;
    std::string errorMessage_;
    std::vector<SecurityApi::HeapObjectPtr<SecMsgToCardCommand>> commands_;
};

} // namespace ZeroradaRudazazUdozar
