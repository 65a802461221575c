#pragma once

#include "CardCommon/CardMedia.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// The DES type-1 bank card of the HBCI security method "DES1": its keys are
// DES keys that never leave the card, so it signs with MACs the card
// computes and passes message keys through its cipher key (the companions
// do that). Everything it does happens in its HBCI application, which it
// selects once and then keeps; the PIN has five digits and cannot be
// changed through this system.
class DesTyp1Card : public CardMedia {
public:
    // The answer of getMediaType: the code the card family has always
    // reported, not the box's medium type code of DES1.
    static constexpr int32_t kMediaType = 1;
    static constexpr unsigned char kPinReference = 0x81;
    static constexpr int32_t kPinLength = 5;
    // The short identifiers of the card's files.
    static constexpr unsigned char kMediumIdFile = 0x19;
    static constexpr unsigned char kBankFile = 0x1A;
    static constexpr unsigned char kHashInputFile = 0x1B;
    static constexpr unsigned char kCounterFile = 0x1C;
    static constexpr unsigned char kKeyDescriptionFile = 0x1E;
    // The key number of the cipher key the message keys pass through.
    static constexpr unsigned char kCipherKey = 3;

    DesTyp1Card(HeapObjectPtr<AbstractCardReader> reader, const CallBackContainer& callbacks);
    ~DesTyp1Card() override;

    // D2 76 00 00 25 48 42 02 00.
    static ByteArray applicationId();

    int32_t getMediaType() const override { return kMediaType; }
    bool isPinChangeSupported() const override { return false; }
    // NotSupportedException 351, without a command.
    void changePin() override;
    int32_t getMaxPinLength() const override { return kPinLength; }
    int32_t getMinPinLength() const override { return kPinLength; }
    bool isPinNumeric() const override { return true; }
    // Exactly five ASCII digits.
    bool isPinValid(const ByteArray& pin) const override;
    // NotSupportedException 215.
    std::string getFileName() const override;
    // Record 1 of EF_ID, 24 bytes, read in the HBCI application.
    ByteArray readMediaId() override;
    // VERIFY of PIN 81 with a format-2 block, typed on the keypad when the
    // reader takes the PIN there.
    void verifyMediaPassword(int32_t request) override;

    void selectStdApplication() override;
    void selectMF() override;
    // After the reset nothing is selected any more: the HBCI application is
    // selected anew, and a card without it is no DES type-1 card.
    void checkCard() override;

private:
    void verifyOnKeypad();
    void verifyOnHost(int32_t request);
};

} // namespace SecurityApi
