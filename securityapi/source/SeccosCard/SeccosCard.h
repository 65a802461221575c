#pragma once

#include "CardCommon/CardMedia.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"

#include <cstdint>
#include <functional>
#include <string>

namespace SecurityApi {

class TimeoutException;

// A SECCOS signature card: the MF with the card PIN, the standard banking
// application, the signature application DF_SIG and, on newer cards, the TAN
// application DF_TAN. The card remembers which application it has selected
// and sends a SELECT only when another one is wanted; the card files select
// their application before every access through it.
class SeccosCard : public CardMedia {
public:
    // The applications as the selection records them.
    enum Application : int32_t {
        Unknown = 0,
        MasterFile = 1,
        StdApplication = 2,
        DfBanking20 = 3,
        DfSig = 4,
        DfTan = 5,
    };

    SeccosCard(HeapObjectPtr<AbstractCardReader> reader, const CallBackContainer& callbacks,
               bool dfBanking20Permitted, std::string cardPinPrompt, std::string signaturePinPrompt,
               std::string tanPinPrompt, std::string cardPukPrompt, std::string signaturePukPrompt);

    int32_t getMediaType() const override { return mediaType_; }
    // Media types 12 and 13 (SECCOS 6) and 18 and 19 (SECCOS 7).
    static bool isSeccos6Or7(int32_t mediaType) noexcept
    {
        return mediaType == 12 || mediaType == 13 || mediaType == 18 || mediaType == 19;
    }
    bool isPinChangeSupported() const override { return true; }
    void changePin() override;
    int32_t getMaxPinLength() const override { return 8; }
    int32_t getMinPinLength() const override { return 6; }
    bool isPinNumeric() const override { return false; }
    bool isPinValid(const ByteArray& pin) const override;
    bool hasDigitalPin() const override { return true; }
    bool isDigitalPinChangeSupported() const override { return true; }
    void changeDigitalPin() override;
    int32_t getMaxDigitalPinLength() const override { return 12; }
    int32_t getMinDigitalPinLength() const override { return 6; }
    bool isDigitalPinNumeric() const override { return true; }
    bool isDigitalPinValid(const ByteArray& pin) const override;
    std::string getFileName() const override;
    uint16_t getPinRetryCounter() override;
    uint16_t getDigitalPinRetryCounter() override;
    bool canResetPinRetryCounter() const override;
    bool canResetDigitalPinRetryCounter() const override;
    void resetPinRetryCounter() override;
    void resetDigitalPinRetryCounter() override;
    bool isDigitalSignatureSupported() const override { return true; }
    int32_t getMaxPukLength() const override { return 12; }
    int32_t getMinPukLength() const override { return 8; }
    int32_t getMaxDigitalPukLength() const override { return 12; }
    int32_t getMinDigitalPukLength() const override { return 8; }
    bool isPinInitial() override;
    bool isDigitalPinInitial() override;
    bool isTransportPinSupported() const override { return true; }
    bool isDigitalTransportPinSupported() const override { return true; }
    void changeTransportPin() override;
    void changeTransportDigitalPin() override;
    ByteArray readMediaId() override;
    void verifyMediaPassword(int32_t request) override;

    void clearSelection() override;
    void selectStdApplication() override;
    void selectMF() override;
    void checkCard() override;
    void saveSelection() override;
    void restoreSelection(bool reselect) override;

    virtual int32_t getMinPinLengthOnReader() const { return 4; }
    virtual int32_t getMinDigitalPinLengthOnReader() const { return 4; }
    virtual void forceSelectMF();
    virtual bool DfBanking20exists();
    virtual bool DfTanExists();
    virtual void selectDF_SIG();
    virtual void selectDF_TAN();
    virtual bool hasKeyExchangeKey();
    virtual ByteArray readEF_PWDD_PWDID_03();
    virtual void checkPinCoding();
    virtual void selectApplication(int32_t value);
    // Only SECCOS 6 and 7 cards are asked; any other answers false.
    virtual bool isPinInitial(unsigned char reference);
    virtual bool isInitialPinChanged(unsigned char reference);
    virtual void verifyDigitalPassword(int32_t request);
    virtual void verifyDigitalPin();
    virtual void verifyAutoTanPin();
    virtual void verifyTanPassword(int32_t request);
    virtual void verifyTanPin();
    virtual ByteArray getDigitalPin(int32_t request);
    virtual void verifyPinClassI(int32_t request);
    virtual void verifyPinClassII();
    virtual void verifyDigitalPinClassI(int32_t request);
    virtual void verifyDigitalPinClassII();
    virtual ByteArray getTanPin(int32_t request);
    virtual void verifyTanPinClassI(int32_t request);
    virtual void verifyTanPinClassII();

    uint16_t getTanPinRetryCounter();

    // The key operations of DF_SIG. Padding codes: 0 PSS, 1 PKCS#1 v1.5,
    // 2 ISO 9796-2; hash codes: 0 SHA-1, 1 SHA-256, 2 RIPEMD-160. The data
    // of an authentication signature go to the card as given (a PKCS#1
    // caller prepends the DigestInfo prefix).
    virtual ByteArray computeAutSignature(unsigned char keyNumber, unsigned char keyVersion,
                                          const ByteArray& data, int32_t padding, int32_t hash);
    ByteArray computeAutSignature(unsigned char keyNumber, unsigned char keyVersion,
                                  const ByteArray& data);
    // Verifies the signature PIN anew: the card takes it for one signature.
    virtual ByteArray computeDigSignature(unsigned char keyNumber, unsigned char keyVersion,
                                          const ByteArray& hashValue, int32_t padding,
                                          int32_t hash);
    ByteArray computeDigSignature(unsigned char keyNumber, unsigned char keyVersion,
                                  const ByteArray& hashValue);
    virtual void putHashValue(const ByteArray& hashValue, int32_t hash);
    virtual ByteArray decypher(unsigned char keyNumber, unsigned char keyVersion,
                               const ByteArray& cryptogram);
    // PKCS#1 v1.5 encryption in software; no card command.
    virtual ByteArray encypher(const RsaPublicKey& publicKey, const ByteArray& data);

    // The identifiers of MANAGE SECURITY ENVIRONMENT and the DigestInfo
    // prefix of a PKCS#1 signature; NotSupportedException 493 for a
    // combination the card does not know.
    static ByteArray getAuthenticationAlgorithmId(int32_t padding, int32_t hash);
    static ByteArray getSignatureAlgorithmId(int32_t padding, int32_t hash);
    static ByteArray getHashAlgorithmId(int32_t hash);
    static ByteArray getDigestInfoPrefix(int32_t padding, int32_t hash);
    void setCardPinMessageIndex(unsigned char index) noexcept { cardPinMessageIndex_ = index; }
    void setSignaturePinMessageIndex(unsigned char index) noexcept
    {
        signaturePinMessageIndex_ = index;
    }
    void setTanPinMessageIndex(unsigned char index) noexcept { tanPinMessageIndex_ = index; }
    bool hasCertificates() const noexcept { return certificatesPresent_; }
    int32_t getSelectedApplication() const noexcept { return selected_; }

private:
    // Sends the selection of `target` unless it is current.
    void select(int32_t target, const char* operation);
    // Sends the selection of `target` in every case.
    void sendSelection(int32_t target, const char* operation);
    // A selection probe: true and `target` selected, or false and unknown.
    bool probe(int32_t target, const char* operation);
    void probeCertificates();
    bool knowsInitialPins() const noexcept;
    ByteArray getPinWithin(uint32_t minLength, int32_t maxLength, int32_t request);
    // A verification loop: status `begin`, tries with request `first`, then
    // `again` after each wrong PIN, status `end` after success.
    void verifyLoop(int32_t begin, int32_t end, int32_t first, int32_t again, int32_t kind,
                    const std::function<void(int32_t)>& once);
    struct HostVerification;
    // One verification with a PIN from the host: the selection, the VERIFY
    // (a format-2 block or the bytes as typed) and its answers.
    void verifyOnHost(const HostVerification& verification, const ByteArray& pin);
    struct KeypadVerification;
    void verifyOnKeypad(const KeypadVerification& verification,
                        const std::function<void(const TimeoutException&)>& timedOut);
    struct PinChange;
    PinChange cardPinChange(bool reset) const;
    PinChange signaturePinChange(bool reset) const;
    ByteArray pinChangeCommand(const PinChange& change, const ByteArray& first,
                               const ByteArray& fresh) const;
    // A change of the PIN, or its reset with the PUK, on the keypad or with
    // both values from the host.
    void replacePin(const PinChange& change);

    int32_t mediaType_ = 3;
    int32_t selected_ = Unknown;
    int32_t savedSelection_ = Unknown;
    bool keyExchangeKey_ = false;
    bool keyExchangeKeyKnown_ = false;
    bool dfBanking20Permitted_;
    unsigned char cardPinMessageIndex_ = 0;
    unsigned char signaturePinMessageIndex_ = 0;
    unsigned char tanPinMessageIndex_ = 0;
    bool certificatesPresent_ = false;
};

} // namespace SecurityApi
