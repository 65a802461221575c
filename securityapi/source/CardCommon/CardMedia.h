#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "CardCommon/CardRetryPolicy.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/Media.h"
#include "Common/Messages/MessageId.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/CardResponse.h"

#include <cstdint>
#include <functional>
#include <string>

namespace SecurityApi {

// The base of every chip-card medium. Every card command of a card type goes
// out through sendCommand (or its variants), which is the one place where
// the card's answer 69 82 triggers the PIN verification, retry counters and
// blocked PINs become exceptions, and a card that was reset, removed,
// exchanged or used by another medium is re-established before the command
// is repeated. The medium owns its reader for its whole life and registers
// itself with it, so a second medium on the same reader is noticed.
//
// Loops that wait on the user (inserting a card, the right card, a new PIN
// typed twice alike) pause and give up after the bound of the retry policy.
class CardMedia : public Media {
public:
    CardMedia(HeapObjectPtr<AbstractCardReader> reader, const CallBackContainer& callbacks,
              std::string cardPinPrompt, std::string signaturePinPrompt, std::string tanPinPrompt,
              std::string cardPukPrompt, std::string signaturePukPrompt);
    ~CardMedia() override;

    // Resets the card (asking for it while there is none), checks it and
    // reads its identity.
    void start() override;
    // Chip cards are never created: NotSupportedException 206.
    void create() override;
    bool hasKeypad() const override;
    bool hasDisplay() const override;
    bool isPinEntryOnKeypad() const override;
    bool isDisplayUsed() const override;

    // Reports 3800002 once, then sends until the card answers for itself;
    // see the class comment. 63 Cx raises VerificationException (534) with
    // the tries left, 69 83 AuthenticationBlockedException (390); every
    // other status is returned.
    virtual CardResponse sendCommand(const ByteArray& command, const std::string& operation);
    // As sendCommand, but every answer of the card is returned.
    virtual CardResponse sendCommandUnchecked(const ByteArray& command,
                                              const std::string& operation);
    // The response data of 90 00; CardCommandException with the message and
    // the status-word explanation otherwise.
    virtual ByteArray sendCommandExpectOk(const ByteArray& command, const std::string& operation,
                                          const std::string& message);
    // The same, the message being message `messageId` about `name`; it is
    // made only when the card refuses, as reading records makes many calls.
    ByteArray sendCommandExpectOk(const ByteArray& command, const std::string& operation,
                                  MessageId messageId, const std::string& name);
    // A terminal command, with the keypad's answers turned into exceptions.
    virtual CardResponse sendTerminalCommand(const ByteArray& command,
                                             const std::string& operation);
    virtual ByteArray sendTerminalCommandExpectOk(const ByteArray& command,
                                                  const std::string& operation,
                                                  const std::string& message);
    virtual CardResponse modifyPinOnReader(const ByteArray& commandTemplate,
                                           unsigned char minLength, unsigned char maxLength,
                                           unsigned char oldPinPosition,
                                           unsigned char newPinPosition, int32_t pinFormat,
                                           const std::string& displayText, int32_t messageIndex1,
                                           int32_t messageIndex2, int32_t messageIndex3);
    virtual CardResponse
    modifyPinOnReaderWithFormat(const ByteArray& command, unsigned char minLength,
                                unsigned char maxLength, unsigned char newPinPosition,
                                int32_t pinFormat, const std::string& displayText,
                                int32_t messageIndex1, int32_t messageIndex2);
    // Asks for the medium with the request code, reopens the reader, and
    // restores the selection when the same card answers; asks again while
    // another card is in the reader.
    virtual void reestablishCard(int32_t request);
    virtual void clearSelection();
    // Does nothing while the application is selected; otherwise selects it
    // and sets applicationSelected on 90 00 (selectMF likewise for the MF).
    virtual void selectStdApplication() = 0;
    virtual void selectMF() = 0;
    // After a reset: selects what the card type needs and checks that the
    // card is of this type.
    virtual void checkCard() = 0;
    virtual void saveSelection();
    virtual void restoreSelection(bool reselect);
    virtual int16_t getCardReaderManufacturer();
    virtual bool isKobilReader();
    virtual bool isTowitokoReader();
    virtual bool isReinerSctReader();
    virtual void openReader();
    virtual void closeReader();

    CardResponse verifyPinOnReader(const ByteArray& commandTemplate, unsigned char minLength,
                                   unsigned char maxLength, unsigned char pinPosition,
                                   int32_t pinFormat, const std::string& displayText,
                                   int32_t messageIndex);

    void setRetryPolicy(CardRetryPolicy policy) { retryPolicy_ = std::move(policy); }
    // Callers that repeat a command of this medium bound it alike.
    const CardRetryPolicy& getRetryPolicy() const noexcept { return retryPolicy_; }
    const HeapObjectPtr<AbstractCardReader>& getReader() const noexcept { return reader_; }
    const std::string& getCardPinPrompt() const noexcept { return cardPinPrompt_; }
    const std::string& getSignaturePinPrompt() const noexcept { return signaturePinPrompt_; }
    const std::string& getTanPinPrompt() const noexcept { return tanPinPrompt_; }
    const std::string& getCardPukPrompt() const noexcept { return cardPukPrompt_; }
    const std::string& getSignaturePukPrompt() const noexcept { return signaturePukPrompt_; }

protected:
    bool isApplicationSelected() const noexcept { return applicationSelected_ != 0; }
    bool isMfSelected() const noexcept { return mfSelected_ != 0; }
    void setApplicationSelected(bool selected) noexcept { applicationSelected_ = selected; }
    void setMfSelected(bool selected) noexcept { mfSelected_ = selected; }
    bool isStarted() const noexcept { return started_ != 0; }
    const CardRetryPolicy& retryPolicy() const noexcept { return retryPolicy_; }

private:
    // One try of a card command, after re-establishing the card when another
    // medium has used the reader since.
    CardResponse transmit(const ByteArray& command, const std::string& operation);
    CardResponse sendUntilAnswered(const ByteArray& command, const std::string& operation,
                                   bool checked);
    // Repeats a PIN change on the keypad after a lost card or differing new
    // PINs, within the retry bound.
    CardResponse modifyUntilAnswered(const std::function<CardResponse()>& modify);

    unsigned char applicationSelected_ = 0;
    unsigned char mfSelected_ = 0;
    unsigned char savedApplicationSelected_ = 0;
    unsigned char savedMfSelected_ = 0;
    std::string cardPinPrompt_;
    std::string signaturePinPrompt_;
    std::string tanPinPrompt_;
    std::string cardPukPrompt_;
    std::string signaturePukPrompt_;
    unsigned char started_ = 0;
    HeapObjectPtr<AbstractCardReader> reader_;
    CardRetryPolicy retryPolicy_;
};

} // namespace SecurityApi
