#pragma once

#include "CardModes/SecMsgToCardCommand.h"
#include "CardModes/SecMsgToCardDocument.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Core/Logger.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// Decides, for a whole secure-messaging exchange, which documents and card
// commands may pass. Before secure messaging is on, only a short list of
// plain commands reaches the card; once a secure-messaging command has
// passed, only secure-messaging commands do, for the rest of the exchange.
// The first error recorded stays: 803 a document rule, 804 a command before
// secure messaging, 805 one after it. Nothing is raised.
class SecMsgToCardCommandSequenceChecker : public SecurityApi::HeapObject {
public:
    // The logger may be null: nothing is traced then.
    explicit SecMsgToCardCommandSequenceChecker(SecurityApi::HeapObjectPtr<Logger> logger);
    ~SecMsgToCardCommandSequenceChecker() override;

    void checkDocument(const SecMsgToCardDocument& document);
    // A command of an InitSecMsg or SecMsg document.
    void checkCommand(const SecMsgToCardCommand& command);
    // The one command of an EndSecMsgWithSig document; keeps the hash value
    // it carries.
    void checkSignatureCommand(const SecMsgToCardCommand& command);

    bool hasError() const noexcept { return hasError_; }
    int32_t getErrorCode() const noexcept { return errorCode_; }
    bool isSecureMessagingOn() const noexcept { return secureMessagingOn_; }
    const SecurityApi::ByteArray& getHashValue() const noexcept { return hashValue_; }

    // At least one byte, and the class byte's low four bits are C (hex).
    static bool isSecureMessagingApdu(const SecurityApi::ByteArray& apdu);

private:
    void setError(int32_t code);
    void commandInvalid();
    void logError(const char* text) const;

    bool hasError_ = false;
    int32_t errorCode_ = 0;
    bool secureMessagingOn_ = false;
    SecurityApi::ByteArray hashValue_;
    SecurityApi::HeapObjectPtr<Logger> logger_;
};

} // namespace ZeroradaRudazazUdozar
