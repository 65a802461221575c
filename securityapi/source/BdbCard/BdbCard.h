#pragma once

#include "CardCommon/CardMedia.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <memory>

namespace SecurityApi {

class BdbCardDF_BANKING;
class BdbCardMF_EF_GDO;

// The RSA banking card of card type "BDB": one banking application,
// DF_BANKING, with the user's key pairs, the banks' public keys, the bank
// entries, the key log and the signature counter. The class-I PIN (0x90)
// guards the user's operations; the EG-PIN (0x91), the terminal code, is
// presented before every write, key generation and key activation.
//
// The card comes in three variants (card data byte 2: 0x21, 0x22, 0x23)
// that differ in record lengths, customer ids and how public keys are read.
//
// The non-standard terminal code is a setting of the deployment, handed in
// by the starter; it never reaches a trace. Without it the non-standard code
// is never presented, and what cannot do without it fails with 171 before
// it sends anything.
class BdbCard : public CardMedia {
public:
    // The terminal-code flags, from the mode flags of the same names.
    static constexpr int32_t kDoNotTryStandardTerminalCode = 0x01;
    static constexpr int32_t kTryNonStandardTerminalCode = 0x02;
    static constexpr int32_t kTryNonStandardTerminalCodeFirst = 0x04;
    static constexpr int32_t kSetNonStandardTerminalCodeForInitialCard = 0x08;

    static constexpr unsigned char kPinReference = 0x90;
    static constexpr unsigned char kEgPinReference = 0x91;
    static constexpr unsigned char kSigningKeyBuffer = 0x8F;
    static constexpr unsigned char kCipherKeyBuffer = 0x8E;

    // `nonStandardTerminalCode` empty: not configured.
    BdbCard(HeapObjectPtr<AbstractCardReader> reader, const CallBackContainer& callbacks,
            int32_t terminalCodeFlags, const ByteArray& nonStandardTerminalCode = ByteArray());
    ~BdbCard() override;

    int32_t getMediaType() const override { return mediaType_; }
    bool isPinChangeSupported() const override { return true; }
    void changePin() override;
    int32_t getMaxPinLength() const override { return maxPinLength_; }
    int32_t getMinPinLength() const override { return minPinLength_; }
    bool isPinNumeric() const override { return true; }
    bool isPinValid(const ByteArray& pin) const override;
    // NotSupportedException 215.
    std::string getFileName() const override;
    bool isPinInitial() override;
    // The initial PIN is the standard terminal code, which the medium
    // presents itself: the user types no transport PIN, only the new PIN,
    // and at the host even on a keypad reader.
    bool isTransportPinSupported() const override { return false; }
    void changeTransportPin() override;
    // EF_GDO bytes 2..11, read afresh, so that a card change is noticed.
    ByteArray readMediaId() override;
    void verifyMediaPassword(int32_t request) override;

    void selectStdApplication() override;
    void selectMF() override;
    void checkCard() override;

    virtual void setMinPinLength(int32_t minimum);
    virtual void selectDF_BANKING();
    virtual BdbCardMF_EF_GDO* getMF_EF_GDO();
    virtual BdbCardDF_BANKING* getDF_BANKING();
    virtual ByteArray encypher(unsigned char keyReference, const ByteArray& data);
    virtual ByteArray decypher(unsigned char privateKeyReference, unsigned char publicKeyReference,
                               const ByteArray& cryptogram);
    // Reports 3800006, then 3800007 however it ends.
    virtual void generatePublicKeyPair(unsigned char keyReference, unsigned char keyLength);
    virtual ByteArray computeSignature(unsigned char privateKeyReference,
                                       unsigned char publicKeyReference,
                                       const ByteArray& hashValue);
    virtual void activateKeyPair(unsigned char keyReference, unsigned char p2);
    // True on 90 00, false on 6F 08, CardCommandException 539 otherwise.
    virtual bool verifySignature(unsigned char keyReference, const ByteArray& hashValue,
                                 const ByteArray& signature);
    // True when the card took the code (an initial EG-PIN is set first),
    // false when it refused it (63 Cx).
    virtual bool verifyEgPin(const ByteArray& code);
    virtual void initializeEgPin();
    virtual void setTerminalCode(bool nonStandard);
    // Read from the key log once per medium.
    virtual int32_t getMaxBankCount();
    virtual void checkCardData();
    virtual ByteArray padWithSpaces(const ByteArray& code) const;
    virtual ByteArray getStandardTerminalCode();
    virtual void changePinClassI(const ByteArray& oldPin, int32_t pinKind);
    virtual void changePinClass2AndUp();
    virtual void changeCardPin();
    virtual void verifyPinClassI(int32_t pinKind);
    virtual void verifyPinClass2AndUp();
    virtual void verifyPin(int32_t pinKind);
    virtual ByteArray buildActivateKeyPairCommand(unsigned char keyReference, unsigned char p2);

    // True when the card took the non-standard code, false when it took the
    // standard one; PinEgAuthenticationFailureException 171 when neither.
    bool verifyTerminalCode();
    void changeEgPin(const ByteArray& oldCode, const ByteArray& newCode);
    void changeTerminalCode(const ByteArray& newCode);

    bool isVariant1() const noexcept { return variant_ == 1; }
    bool isVariant2Or3() const noexcept { return variant_ == 2 || variant_ == 3; }
    bool isVariant3() const noexcept { return variant_ == 3; }
    int32_t getVariant() const noexcept { return variant_; }
    int32_t getTerminalCodeFlags() const noexcept { return terminalCodeFlags_; }

    // Key references 0x86 .. 0x86 + n - 1 name the one user cipher key of a
    // variant-1 card.
    unsigned char mapVariant1CipherKey(unsigned char keyReference);

private:
    BdbCardMF_EF_GDO* efGdo() const noexcept { return efGdo_.get(); }
    bool hasNonStandardCode() const noexcept { return !nonStandardCode_.empty(); }
    // PinEgAuthenticationFailureException 171 without the setting.
    void requireNonStandardCode() const;

    int32_t mediaType_ = 5;
    std::unique_ptr<BdbCardMF_EF_GDO> efGdo_;
    std::unique_ptr<BdbCardDF_BANKING> dfBanking_;
    int32_t terminalCodeFlags_;
    ByteArray nonStandardCode_;
    int32_t minPinLength_ = 5;
    int32_t maxPinLength_ = 8;
    int32_t variant_ = 0;
    int32_t bankSlotCount_ = -1;
};

} // namespace SecurityApi
